/*
 * Reads the record value types on top of the base reader. Float32, Bytes, Object and TextMap look
 * the key up with Find, return when it yields nothing, check the JSON kind, and assign the field
 * only after the whole value is accepted.
 */
#include "core/types/json_reader.h"

#include <limits>

#include "core/types/json_writer.h"

namespace vyn::types {

void FieldReader::Float32(std::string_view key, float& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_number()) return Mismatch(key, *v, "float32");
  auto d = v->get<double>();
  // Compared as a double, because converting a value outside float's range is undefined: 1e39 is
  // refused here, while 0.1 is merely rounded.
  if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max()) {
    return Mismatch(key, *v, "float32");
  }
  out = static_cast<float>(d);
}

void FieldReader::Bytes(std::string_view key, std::vector<uint8_t>& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_string()) return Mismatch(key, *v, "string");
  Result<std::vector<uint8_t>> bytes = Base64Decode(v->get_ref<const std::string&>());
  if (!Set(bytes.ok() ? errors::Error() : bytes.error())) return;
  out = std::move(*bytes);
}

void FieldReader::Duration(std::string_view key, std::chrono::nanoseconds& out) {
  // Starts from the current count, so if Integer leaves `ns` alone the same duration is written
  // back.
  int64_t ns = out.count();
  Integer(key, ns);
  out = std::chrono::nanoseconds(ns);
}

void FieldReader::Object(std::string_view key, nlohmann::json& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, *v, "object");
  out = *v;
}

void FieldReader::TextMap(std::string_view key, std::map<std::string, std::string>& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, *v, "object");
  // Filled on the side, so a non-string item halfway through leaves `out` as it was.
  std::map<std::string, std::string> map;
  for (const auto& [name, item] : v->items()) {
    if (!item.is_string()) return Mismatch(key, item, "string");
    map[name] = item.get<std::string>();
  }
  out = std::move(map);
}

}  // namespace vyn::types
