// The value kinds of the application message records, the hooks of the
// field-table walker of utils/json (fields.h there) for them: how each kind
// of member is written and read.
//
// Written through `json::Writer` with `kRecordEscapes`, backspace and form
// feed written \b and \f, as the network's other writers of these records
// do: bytes as standard Base64, durations as whole nanoseconds, identifiers
// and times as their text forms, 32-bit floats as the short decimal a
// person wrote (868.1, not 868.0999755859375), maps of texts with their keys
// in order. Read back the same way; a value that does not fit its member
// (a number out of range, bad Base64 or identifier text) is an error naming
// the record and the field:
//
//   json: cannot unmarshal number 300 into field UplinkMessage.port
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/json.h"
#include "utils/errors/result.h"
#include "utils/json/fields.h"
#include "utils/json/writer.h"

namespace vyn::types {

// The escaping of control characters in every record text.
inline constexpr json::ControlEscapes kRecordEscapes = json::ControlEscapes::kShort;

// The reverse of standard padded Base64 (`base64::Encode`) for the records'
// byte fields; fails with "illegal base64 data at input byte N", a cut-off
// last group named by where it starts (base64::Decode names its end).
Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

struct RecordKinds {
  using Bytes = std::vector<uint8_t>;
  using TextMap = std::map<std::string, std::string>;

  template <class T>
  static void Write(json::Writer& w, const T& v) {
    if constexpr (std::is_same_v<T, Bytes>) {
      w.Bytes(v);
    } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
      w.Int(v.count());
    } else if constexpr (TextValue<T>) {
      w.String(v.MarshalText());
    } else {
      json::WriteCommon<RecordKinds>(w, v);
    }
  }

  template <class T>
  static errors::Error Read(json::FieldReader& r, T& v, std::string_view key) {
    if constexpr (std::is_same_v<T, bool>) {
      return r.Bool(key, v);
    } else if constexpr (std::is_same_v<T, float>) {
      return Float32(r, key, v);
    } else if constexpr (std::is_integral_v<T>) {
      return r.Integer(key, v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return r.String(key, v);
    } else if constexpr (std::is_same_v<T, Bytes>) {
      return ReadBytes(r, key, v);
    } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
      int64_t ns = v.count();
      errors::Error err = r.Integer(key, ns);
      v = std::chrono::nanoseconds(ns);
      return err;
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
      return Object(r, key, v);
    } else if constexpr (std::is_same_v<T, TextMap>) {
      return ReadTextMap(r, key, v);
    } else if constexpr (TextValue<T>) {
      if (r.Null()) return {};
      if (r.Peek() != json::Kind::kString) return r.Mismatch(key, "string");
      return v.UnmarshalText(r.Text());
    } else if constexpr (json::IsOptional<T>::value) {
      if (r.Null()) return {};
      if (!v) v.emplace();
      return Read(r, *v, key);
    } else if constexpr (json::IsList<T>::value) {
      if (r.Null()) return {};
      if (r.Peek() != json::Kind::kArray) return NotList(r);
      T list;
      errors::Error err = r.Elements([&] { return Read(r, list.emplace_back(), {}); });
      if (!err) v = std::move(list);
      return err;
    } else {
      // A record, read under its own name (records_json.h).
      return ReadJSON(r, v);
    }
  }

 private:
  static errors::Error Float32(json::FieldReader& r, std::string_view key, float& v);
  static errors::Error ReadBytes(json::FieldReader& r, std::string_view key, Bytes& v);
  // An object of any JSON values.
  static errors::Error Object(json::FieldReader& r, std::string_view key, nlohmann::json& v);
  static errors::Error ReadTextMap(json::FieldReader& r, std::string_view key, TextMap& v);
  // "json: cannot unmarshal <kind> into a list"; reads the value.
  static errors::Error NotList(json::FieldReader& r);
};

}  // namespace vyn::types
