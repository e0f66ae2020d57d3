// Typed reads of the values of a JSON document as a `Reader` meets them,
// under the rules every JSON document of the tool is read by: a null leaves
// the field as it was, a value of the wrong kind is an error, and every read
// takes exactly one value from the reader, also when it fails, so that the
// rest of the document is still read (and checked) after a mismatch.
//
//   json::Reader in(text);
//   json::FieldReader r(in);
//   errors::Error err = r.String("app_id", msg.AppID);
//
// Errors are worded as the network's JSON decoders word them. Inside a
// record read with a name (`Record`), a mismatch names the field of the
// record and the value:
//   json: cannot unmarshal number 5 into field UplinkMessage.app_id
// without one, the key and the kind the field takes:
//   json: cannot unmarshal number into field "app_id" of type string
// and without a key (a list element, a map value) the kind alone:
//   json: cannot unmarshal number into value of type string
// The field-table walker (fields.h) reads records through this reader; the
// account client and the application records add the reads of their own
// value types on it.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/errors/errors.h"
#include "utils/json/reader.h"

namespace vyn::json {

// "json: cannot unmarshal <kind> into field "<key>" of type <want>", or
// "... into value of type <want>" without a key.
errors::Error TypeError(Kind kind, std::string_view key, std::string_view want);

class FieldReader {
 public:
  explicit FieldReader(Reader& in) : in_(in) {}

  Reader& in() { return in_; }
  Kind Peek() { return in_.Peek(); }
  // True, with the null read, when the value at the position is null.
  bool Null();

  // While it lives, mismatches name the record `name` (nothing for an empty
  // name): the scope of reading one record's members.
  class RecordScope {
   public:
    RecordScope(FieldReader& r, std::string_view name) : r_(r), outer_(r.record_) { r.record_ = name; }
    ~RecordScope() { r_.record_ = outer_; }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

   private:
    FieldReader& r_;
    std::string_view outer_;
  };
  std::string_view record() const { return record_; }

  // The string at the position (Peek said kString), valid until the next
  // read: for texts that are parsed at once.
  std::string_view Text() { return in_.ReadStringView(scratch_); }

  // One value each, for the member `key` ("" for a list element or map
  // value); null leaves `out` as it was.
  errors::Error String(std::string_view key, std::string& out);
  errors::Error Bool(std::string_view key, bool& out);
  // Any JSON value, kept as it is.
  errors::Error Raw(std::string_view key, nlohmann::json& out);
  // An integer that fits `I`.
  template <std::integral I>
  errors::Error Integer(std::string_view key, I& out) {
    if (Null()) return {};
    if (Peek() != Kind::kNumber) return Mismatch(key, "integer");
    const Number n = in_.ReadNumber();
    if (n.form == Number::Form::kUnsigned &&
        n.unsigned_value <= static_cast<uint64_t>(std::numeric_limits<I>::max())) {
      out = static_cast<I>(n.unsigned_value);
      return {};
    }
    if (n.form == Number::Form::kSigned && std::in_range<I>(n.signed_value)) {
      out = static_cast<I>(n.signed_value);
      return {};
    }
    return Mismatch(key, n, "integer");
  }

  // The error for the value at the position, which a field taking `want`
  // cannot hold; the value is read.
  errors::Error Mismatch(std::string_view key, std::string_view want);
  // The same for a number already read.
  errors::Error Mismatch(std::string_view key, const Number& n, std::string_view want);
  // The error for a value that is not the object a record needs: without a
  // record name "json: cannot unmarshal <kind> into value of type object",
  // with one "json: cannot unmarshal <kind> into <record>". The value is read.
  errors::Error NotObject();

  // Every element of the array at the position: `each()` reads one and
  // gives its error. After the first error the other elements are only
  // skipped; that error is the result.
  template <class F>
  errors::Error Elements(F&& each) {
    in_.BeginArray();
    errors::Error first;
    while (in_.NextElement()) {
      if (first) {
        in_.Skip();
      } else {
        first = each();
      }
    }
    return first;
  }

  // Every member of the object at the position: `each(name)` reads the value
  // of the member `name` and gives its error. The result is the error of the
  // least name in byte order (a map's first key), a later member of the same
  // name replacing an earlier one: the error a read of the members in key
  // order would have met first.
  template <class F>
  errors::Error Entries(F&& each) {
    in_.BeginObject();
    std::vector<std::pair<std::string, errors::Error>> failed;
    std::string_view key;
    std::string name;
    while (in_.NextMember(key)) {
      name.assign(key);
      errors::Error err = each(name);
      if (err || !failed.empty()) Keep(failed, name, std::move(err));
    }
    return Least(failed);
  }

 private:
  static void Keep(std::vector<std::pair<std::string, errors::Error>>& failed, const std::string& name,
                   errors::Error err);
  static errors::Error Least(const std::vector<std::pair<std::string, errors::Error>>& failed);
  errors::Error Worded(std::string_view key, Kind kind, const std::string& number, std::string_view want) const;

  Reader& in_;
  std::string_view record_;
  std::string scratch_;
};

}  // namespace vyn::json
