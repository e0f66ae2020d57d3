#include "utils/json/field_reader.h"

namespace vyn::json {

std::string KindName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "number";
    default: return "null";
  }
}

errors::Error TypeError(const nlohmann::json& value, std::string_view key, std::string_view want) {
  if (key.empty()) {
    return errors::New("json: cannot unmarshal " + KindName(value) + " into value of type " + std::string(want));
  }
  return errors::New("json: cannot unmarshal " + KindName(value) + " into field \"" + std::string(key) +
                     "\" of type " + std::string(want));
}

FieldReader::FieldReader(const nlohmann::json& object, std::string_view record)
    : object_(&object), record_(record) {
  if (object.is_object() || object.is_null()) return;
  if (record_.empty()) {
    error_ = TypeError(object, "", "object");
  } else {
    error_ = errors::New("json: cannot unmarshal " + std::string(object.type_name()) + " into " + record_);
  }
}

const nlohmann::json* FieldReader::Find(std::string_view key) {
  if (error_ || !object_->is_object()) return nullptr;
  auto it = object_->find(key);
  if (it == object_->end() || it->is_null()) return nullptr;
  return &*it;
}

bool FieldReader::Set(errors::Error err) {
  if (err && !error_) error_ = err;
  return !err;
}

void FieldReader::Mismatch(std::string_view key, const nlohmann::json& value, std::string_view want) {
  if (record_.empty()) {
    Set(TypeError(value, key, want));
    return;
  }
  std::string shown = value.is_number() ? "number " + value.dump() : std::string(value.type_name());
  Set(errors::New("json: cannot unmarshal " + shown + " into field " + record_ + "." + std::string(key)));
}

void FieldReader::String(std::string_view key, std::string& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_string()) return Mismatch(key, *v, "string");
  out = v->get<std::string>();
}

void FieldReader::Bool(std::string_view key, bool& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return;
  if (!v->is_boolean()) return Mismatch(key, *v, "bool");
  out = v->get<bool>();
}

void FieldReader::Raw(std::string_view key, nlohmann::json& out) {
  if (const nlohmann::json* v = Find(key)) out = *v;
}

}  // namespace vyn::json
