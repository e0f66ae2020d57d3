// Typed reads of the members of one parsed JSON object, under the rules
// every JSON document of the tool is read by: unknown keys are ignored, a
// missing key or a null leaves the field as it was, a value of the wrong
// kind is an error, and the first error is the reader's error (reads after
// it do nothing). The JSON library's values are read without letting its
// exceptions out.
//
//   json::FieldReader r(object, "UplinkMessage");
//   r.String("app_id", msg.AppID);
//   r.Integer("port", msg.FPort);
//   if (r.error()) return r.error();
//
// Errors are worded as the network's JSON decoders word them. With a record
// name, a mismatch names the field of the record and the value:
//   json: cannot unmarshal number 5 into field UplinkMessage.app_id
// without one, the key and the kind the field takes:
//   json: cannot unmarshal number into field "app_id" of type string
// The account client and the application records build their reads of
// their own value types on this one reader.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "utils/errors/errors.h"

namespace vyn::json {

// The kind of a value in error texts: "object", "array", "string", "bool",
// "number" or "null".
std::string KindName(const nlohmann::json& value);

// "json: cannot unmarshal <kind> into field "<key>" of type <want>", or
// "... into value of type <want>" without a key.
errors::Error TypeError(const nlohmann::json& value, std::string_view key, std::string_view want);

class FieldReader {
 public:
  // `object` must be a JSON object or null (null reads nothing); anything
  // else is an error at once. `record` names the record in error texts, as
  // described above.
  explicit FieldReader(const nlohmann::json& object, std::string_view record = {});

  void String(std::string_view key, std::string& out);
  void Bool(std::string_view key, bool& out);
  // Any JSON value, kept as it is.
  void Raw(std::string_view key, nlohmann::json& out);

  // An integer that fits `I`.
  template <std::integral I>
  void Integer(std::string_view key, I& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_number_unsigned()) {
      auto u = v->get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) {
        out = static_cast<I>(u);
        return;
      }
    } else if (v->is_number_integer()) {
      auto i = v->get<int64_t>();
      if (std::in_range<I>(i)) {
        out = static_cast<I>(i);
        return;
      }
    }
    Mismatch(key, *v, "integer");
  }

  // The member's value; null when it is absent, null in JSON, or an error
  // came first.
  const nlohmann::json* Find(std::string_view key);
  // Keeps `err` unless an error came first; true when `err` is no error.
  bool Set(errors::Error err);
  // The error for a member of the wrong kind; `want` names the kind the
  // field takes.
  void Mismatch(std::string_view key, const nlohmann::json& value, std::string_view want);

  // The first error met, or no error.
  const errors::Error& error() const { return error_; }

 private:
  const nlohmann::json* object_;
  std::string record_;
  errors::Error error_;
};

}  // namespace vyn::json
