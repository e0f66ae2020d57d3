/*
 * Reads record values through the streaming field reader. Float32, ReadBytes, Object and
 * ReadTextMap take the same path: null is tried first and leaves the field alone, Peek checks the
 * kind before anything is read, and errors are returned to the caller.
 */
#include "core/types/record_kinds.h"

#include <algorithm>
#include <limits>

#include "utils/base64/base64.h"

namespace vyn::types {

Result<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  base64::Decoded decoded = base64::DecodeBytes(text);
  if (!decoded.illegal_at) return std::move(decoded.bytes);
  // The records name a cut-off last group by where it starts.
  const size_t last_group = text.size() - text.size() % 4;
  // For a text of 6 characters last_group is 6 - 6 % 4 = 4, so an error at 5 or 6 is reported at
  // 4, while one at 1 stays at 1.
  return base64::IllegalAt(std::min(*decoded.illegal_at, last_group));
}

errors::Error RecordKinds::Float32(json::FieldReader& r, std::string_view key, float& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kNumber) return r.Mismatch(key, "float32");
  const json::Number n = r.in().ReadNumber();
  const double d = n.AsDouble();
  // The range is tested before the cast, since converting a double beyond float's range is
  // undefined.
  if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max()) {
    return r.Mismatch(key, n, "float32");
  }
  v = static_cast<float>(d);
  return {};
}

errors::Error RecordKinds::ReadBytes(json::FieldReader& r, std::string_view key, Bytes& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kString) return r.Mismatch(key, "string");
  Result<Bytes> bytes = Base64Decode(r.Text());
  if (!bytes.ok()) return bytes.error();
  v = std::move(*bytes);
  return {};
}

errors::Error RecordKinds::Object(json::FieldReader& r, std::string_view key, nlohmann::json& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kObject) return r.Mismatch(key, "object");
  return r.Raw(key, v);
}

errors::Error RecordKinds::ReadTextMap(json::FieldReader& r, std::string_view key, TextMap& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kObject) return r.Mismatch(key, "object");
  // Entries are collected here first, so an error halfway leaves `v` unchanged.
  TextMap map;
  errors::Error err = r.Entries([&](const std::string& name) -> errors::Error {
    if (r.Peek() != json::Kind::kString) return r.Mismatch(key, "string");
    r.in().ReadString(map[name]);
    return {};
  });
  if (!err) v = std::move(map);
  return err;
}

errors::Error RecordKinds::NotList(json::FieldReader& r) {
  // The kind must be taken before Skip moves past the value; the error text needs it afterwards.
  const json::Kind kind = r.Peek();
  r.in().Skip();
  return errors::New("json: cannot unmarshal " + std::string(json::TypeName(kind)) + " into a list");
}

}  // namespace vyn::types
