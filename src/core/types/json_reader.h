// Typed reads of the members of one parsed JSON object, for the application
// message records. Each read leaves its field alone when the key is missing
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
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/json.h"
#include "utils/errors/errors.h"

namespace vyn::types {

class FieldReader {
 public:
  // `record` names the record in error texts. A value that is not an object
  // (null aside) is an error at once.
  FieldReader(const nlohmann::json& object, std::string_view record);

  void Text(std::string_view key, std::string& out);
  void Bool(std::string_view key, bool& out);
  void Float32(std::string_view key, float& out);
  void Bytes(std::string_view key, std::vector<uint8_t>& out);
  void Duration(std::string_view key, std::chrono::nanoseconds& out);
  // An object of any JSON values.
  void Object(std::string_view key, nlohmann::json& out);
  void TextMap(std::string_view key, std::map<std::string, std::string>& out);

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
    Mismatch(key, *v);
  }

  template <TextValue T>
  void TextValue(std::string_view key, T& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) return Mismatch(key, *v);
    if (errors::Error err = out.UnmarshalText(v->get_ref<const std::string&>())) error_ = err;
  }

  // Reads a nested record with `read(const nlohmann::json&, T&) -> Error`.
  template <class T, class Read>
  void Record(std::string_view key, T& out, Read read) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (errors::Error err = read(*v, out)) error_ = err;
  }

  const errors::Error& error() const { return error_; }

 private:
  // The member, or null when it is missing, null, or an error came first.
  const nlohmann::json* Find(std::string_view key);
  void Mismatch(std::string_view key, const nlohmann::json& value);

  const nlohmann::json& object_;
  std::string record_;
  errors::Error error_;
};

}  // namespace vyn::types
