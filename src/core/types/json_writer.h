// A small JSON text writer for the application message records, whose
// documents need what a generic JSON library does not give: keys in field
// order, 32-bit floats printed as the short decimal a person wrote (868.1,
// not 868.0999755859375), integral floats without a fraction (-110), and
// strings escaped the way the network's other JSON writers escape them
// (HTML-sensitive characters as \u003c and the like, invalid UTF-8 replaced
// by U+FFFD).
//
//   JSONWriter w;
//   w.BeginObject();
//   w.Key("frequency");
//   w.Float32(868.1f);
//   w.EndObject();
//   w.Text() == R"({"frequency":868.1})"
//
// NaN and infinities cannot be written; the first one sets `error()`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/errors/result.h"

namespace vyn::types {

class JSONWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);

  void String(std::string_view s);
  void Bool(bool b);
  void Null();
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Float32(float v);
  void Float64(double v);
  // Standard Base64 with padding.
  void Bytes(std::span<const uint8_t> data);
  // Any parsed JSON value: objects with their keys in ascending order,
  // numbers that were floats in the float64 form.
  void Value(const nlohmann::json& value);

  const std::string& Text() const { return out_; }
  const errors::Error& error() const { return error_; }

 private:
  void Separate();
  void Float(double v, bool is32);

  std::string out_;
  bool need_comma_ = false;
  bool after_key_ = false;
  errors::Error error_;
};

// Standard Base64 with padding, and its reverse; decoding fails with
// "illegal base64 data at input byte N".
std::string Base64Encode(std::span<const uint8_t> data);
Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace vyn::types
