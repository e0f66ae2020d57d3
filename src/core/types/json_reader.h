// Typed reads of the members of one parsed JSON object, for the application
// message records: the one reader of utils/json with the records' own value
// types (bytes, durations, identifier texts). Each read leaves its field alone when the key is missing
// or null, and the first mismatch (a text where a number belongs, a number
// out of range, bad Base64, a bad identifier text) becomes the reader's
// error; reads after it do nothing.
//
//   FieldReader r(object, "UplinkMessage");
//   r.Text("app_id", msg.AppID);
//   r.Unsigned("port", msg.FPort);
//   if (r.error()) return r.error();
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/json.h"
#include "utils/errors/errors.h"
#include "utils/json/field_reader.h"

namespace vyn::types {

class FieldReader : public json::FieldReader {
 public:
  // `record` names the record in error texts. A value that is not an object
  // (null aside) is an error at once.
  FieldReader(const nlohmann::json& object, std::string_view record) : json::FieldReader(object, record) {}

  void Text(std::string_view key, std::string& out) { String(key, out); }
  void Float32(std::string_view key, float& out);
  void Bytes(std::string_view key, std::vector<uint8_t>& out);
  void Duration(std::string_view key, std::chrono::nanoseconds& out);
  // An object of any JSON values.
  void Object(std::string_view key, nlohmann::json& out);
  void TextMap(std::string_view key, std::map<std::string, std::string>& out);

  template <TextValue T>
  void TextValue(std::string_view key, T& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) return Mismatch(key, *v, "string");
    Set(out.UnmarshalText(v->get_ref<const std::string&>()));
  }

  // Reads a nested record with `read(const nlohmann::json&, T&) -> Error`.
  template <class T, class Read>
  void Record(std::string_view key, T& out, Read read) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    Set(read(*v, out));
  }
};

}  // namespace vyn::types
