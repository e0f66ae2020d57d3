#include "core/types/json_reader.h"

#include "core/types/json_writer.h"

namespace vyn::types {

FieldReader::FieldReader(const nlohmann::json& object, std::string_view record)
    : object_(object), record_(record) {
  if (!object_.is_object() && !object_.is_null()) {
    error_ = errors::New("json: cannot unmarshal " + std::string(object_.type_name()) + " into " +
                         record_);
  }
}

const nlohmann::json* FieldReader::Find(std::string_view key) {
  if (error_ || !object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void FieldReader::Mismatch(std::string_view key, const nlohmann::json& value) {
  std::string shown = value.is_number() ? "number " + value.dump() : std::string(value.type_name());
  error_ = errors::New("json: cannot unmarshal " + shown + " into field " + record_ + "." +
                       std::string(key));
}

void FieldReader::Text(std::string_view key, std::string& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_string()) return Mismatch(key, *v);
  out = v->get<std::string>();
}

void FieldReader::Bool(std::string_view key, bool& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_boolean()) return Mismatch(key, *v);
  out = v->get<bool>();
}

void FieldReader::Float32(std::string_view key, float& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_number()) return Mismatch(key, *v);
  auto d = v->get<double>();
  if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max()) {
    return Mismatch(key, *v);
  }
  out = static_cast<float>(d);
}

void FieldReader::Bytes(std::string_view key, std::vector<uint8_t>& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_string()) return Mismatch(key, *v);
  Result<std::vector<uint8_t>> bytes = Base64Decode(v->get_ref<const std::string&>());
  if (!bytes.ok()) {
    error_ = bytes.error();
    return;
  }
  out = std::move(*bytes);
}

void FieldReader::Duration(std::string_view key, std::chrono::nanoseconds& out) {
  int64_t ns = out.count();
  Integer(key, ns);
  out = std::chrono::nanoseconds(ns);
}

void FieldReader::Object(std::string_view key, nlohmann::json& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, *v);
  out = *v;
}

void FieldReader::TextMap(std::string_view key, std::map<std::string, std::string>& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, *v);
  std::map<std::string, std::string> map;
  for (const auto& [name, item] : v->items()) {
    if (!item.is_string()) return Mismatch(key, item);
    map[name] = item.get<std::string>();
  }
  out = std::move(map);
}

}  // namespace vyn::types
