// Reading the account server's JSON answers into plain records.
//
// The rules are those of the server's documents: unknown keys are ignored, a
// missing key or a null leaves the field as it was, and a value of the wrong
// kind is an error naming the key. The JSON library's exceptions stop here
// and come back as error values.
//
//   FieldReader r(j);
//   r.String("username", p.Username);
//   r.Object("name", p.Name);        // calls Decode(json, Name&)
//   return r.error();
//
// Records normally do not call it by hand: their field table (fields.h)
// drives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accountlib/util/time.h"
#include "utils/errors/result.h"
#include "utils/json/field_reader.h"

namespace vyn::accountutil {

using JSON = nlohmann::json;

// Parses the first JSON value of `text` (text after it is ignored, like a
// stream decoder that reads one value). An empty or blank text fails with
// the end-of-stream error "EOF"; a cut-off value with "unexpected EOF".
Result<JSON> ParseJSON(std::string_view text);

// The end (one past the last character) of the JSON value that starts at the
// first non-blank character at or after `pos`, or an error for a malformed or
// cut-off value. Strings and nesting are followed; the content is not checked.
Result<size_t> ScanJSONValue(std::string_view text, size_t pos);

// Decoders of the basic kinds, so lists of them work with `DecodeList`.
Error Decode(const JSON& j, std::string& out);
Error Decode(const JSON& j, int64_t& out);
// Any JSON value, kept as it is.
Error Decode(const JSON& j, JSON& out);
// Lists and maps of anything that has a Decode.
template <class T>
Error DecodeList(const JSON& j, std::vector<T>& out);
template <class T>
Error DecodeMap(const JSON& j, std::map<std::string, T>& out);
template <class T>
Error Decode(const JSON& j, std::vector<T>& out);
template <class T>
Error Decode(const JSON& j, std::map<std::string, T>& out);

// Records that describe their fields once, in a table (fields.h), read
// through it; the table's `VisitFields` is found beside the record.
enum class Omit;
namespace internal {
struct FieldProbe {
  template <class T>
  void operator()(const char*, T&, Omit) {}
};
}  // namespace internal
template <class R>
concept HasFieldTable = requires(internal::FieldProbe& visit, R& record) { VisitFields(visit, record); };
template <class R>
  requires HasFieldTable<R>
Error Decode(const JSON& j, R& out);

// The one reader of utils/json, worded without a record name, with the
// account records' value types.
class FieldReader : public json::FieldReader {
 public:
  // `object` must be a JSON object or null (null reads nothing); anything
  // else is an error.
  explicit FieldReader(const JSON& object) : json::FieldReader(object) {}

  void String(const char* key, std::string& out) { json::FieldReader::String(key, out); }
  void Int(const char* key, int64_t& out);
  void Uint(const char* key, uint64_t& out);
  void Double(const char* key, double& out);
  void Bool(const char* key, bool& out) { json::FieldReader::Bool(key, out); }
  // RFC 3339 text; the empty text gives the zero time.
  void Time(const char* key, time::Instant& out);
  void StringList(const char* key, std::vector<std::string>& out);
  void OptionalStringList(const char* key, std::optional<std::vector<std::string>>& out);
  // Any JSON value, kept as it is.
  void Raw(const char* key, JSON& out) { json::FieldReader::Raw(key, out); }

  // A nested record, through the `Decode(const JSON&, T&)` found for T.
  template <class T>
  void Object(const char* key, T& out) {
    if (const JSON* v = Find(key)) Set(Decode(*v, out));
  }
  // A nested record held by reference: null leaves it absent.
  template <class T>
  void Pointer(const char* key, std::shared_ptr<T>& out) {
    const JSON* v = Find(key);
    if (!v) return;
    auto value = out ? out : std::make_shared<T>();
    if (Set(Decode(*v, *value))) out = value;
  }
  template <class T>
  void List(const char* key, std::vector<T>& out) {
    if (const JSON* v = Find(key)) Set(DecodeList(*v, out));
  }
};

// Reads a JSON array into `out` with `Decode(const JSON&, T&)` per element;
// null leaves `out` unchanged.
template <class T>
Error DecodeList(const JSON& j, std::vector<T>& out) {
  if (j.is_null()) return Error();
  if (!j.is_array()) return json::TypeError(j, "", "array");
  std::vector<T> list(j.size());
  for (size_t i = 0; i < j.size(); i++) {
    if (Error err = Decode(j[i], list[i])) return err;
  }
  out = std::move(list);
  return Error();
}

// Reads a JSON object into a map with `Decode(const JSON&, T&)` per member;
// null leaves `out` unchanged.
template <class T>
Error DecodeMap(const JSON& j, std::map<std::string, T>& out) {
  if (j.is_null()) return Error();
  if (!j.is_object()) return json::TypeError(j, "", "object");
  std::map<std::string, T> map;
  for (const auto& [key, value] : j.items()) {
    if (Error err = Decode(value, map[key])) return err;
  }
  out = std::move(map);
  return Error();
}

template <class T>
Error Decode(const JSON& j, std::map<std::string, T>& out) {
  return DecodeMap(j, out);
}

template <class T>
Error Decode(const JSON& j, std::vector<T>& out) {
  return DecodeList(j, out);
}

// Parses `text` and decodes it into `out`.
template <class T>
Error DecodeText(std::string_view text, T& out) {
  Result<JSON> j = ParseJSON(text);
  if (!j.ok()) return j.error();
  return Decode(*j, out);
}

}  // namespace vyn::accountutil
