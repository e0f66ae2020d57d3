/*
 * Appends JSON directly to the target string, with no tree in between. Keys and values first pass
 * through `Separate`, which alone decides on commas from two pieces of state: a mark per open
 * container and a flag set by a key just written. The caller keeps the order right: a key before
 * each value in an object, and an End call for each Begin.
 */
#include "utils/json/writer.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "utils/base64/base64.h"
#include "utils/json/number.h"

namespace vyn::json {

// In {"a":1,"b":2} the key "a" finds the mark 0 and sets it, the 1 finds the key flag and only
// clears it, and the key "b" finds the mark 1 and writes the comma. Outside any container nothing
// is written.
void Writer::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) *out_ += ',';
    has_value_.back() = 1;
  }
}

void Writer::BeginObject() {
  Separate();
  *out_ += '{';
  // Pushed after `Separate`, so that the new object is counted as a value of the container around
  // it.
  has_value_.push_back(0);
}
void Writer::EndObject() {
  *out_ += '}';
  if (!has_value_.empty()) has_value_.pop_back();
}
void Writer::BeginArray() {
  Separate();
  *out_ += '[';
  has_value_.push_back(0);
}
void Writer::EndArray() {
  *out_ += ']';
  if (!has_value_.empty()) has_value_.pop_back();
}

void Writer::Key(std::string_view key) {
  Separate();
  AppendQuoted(*out_, key, controls_);
  *out_ += ':';
  after_key_ = true;
}

// The name's text already ends in ":", so none is added here.
void Writer::Key(const Name& key) {
  Separate();
  *out_ += key.Quoted();
  after_key_ = true;
}

void Writer::String(std::string_view s) {
  Separate();
  AppendQuoted(*out_, s, controls_);
}
void Writer::Bool(bool v) {
  Separate();
  *out_ += v ? "true" : "false";
}
void Writer::Null() {
  Separate();
  *out_ += "null";
}
namespace {

template <class T>
void AppendDecimal(std::string& out, T v) {
  // The longest values, the lowest int64_t and the highest uint64_t, take 20 characters.
  // `to_chars` writes no terminating NUL, so the length comes from `r.ptr`.
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

void Writer::Int(int64_t v) {
  Separate();
  AppendDecimal(*out_, v);
}
void Writer::Uint(uint64_t v) {
  Separate();
  AppendDecimal(*out_, v);
}
// Widening to double is exact, but the width must go along: as a float32 868.1f is written 868.1,
// as a float64 868.0999755859375.
void Writer::Float32(float v) { Float(v, true); }
void Writer::Float64(double v) { Float(v, false); }

void Writer::Float(double v, bool is32) {
  Separate();
  std::optional<std::string> text = Number(v, is32 ? Width::kFloat32 : Width::kFloat64);
  if (!text) {
    // Later failures leave the first error in place. The null written next gives the key or comma
    // already output its value.
    if (!error_) error_ = errors::New("json: unsupported value: " + NonFiniteName(v));
    *out_ += "null";
    return;
  }
  *out_ += *text;
}

void Writer::Bytes(std::span<const uint8_t> data) { String(base64::Encode(data)); }

// Calls itself once per level of nesting, so the depth of the value costs stack.
void Writer::Value(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      BeginObject();
      // nlohmann keeps object members sorted by key.
      for (const auto& [key, member] : v.items()) {
        Key(key);
        Value(member);
      }
      EndObject();
      return;
    case nlohmann::json::value_t::array:
      BeginArray();
      for (const auto& element : v) Value(element);
      EndArray();
      return;
    case nlohmann::json::value_t::string: String(v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: Bool(v.get<bool>()); return;
    case nlohmann::json::value_t::number_integer: Int(v.get<int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: Uint(v.get<uint64_t>()); return;
    case nlohmann::json::value_t::number_float: Float64(v.get<double>()); return;
    // Besides null, this takes the library's binary and discarded kinds.
    default: Null(); return;
  }
}

void Writer::StringMember(std::string_view key, std::string_view s) {
  Key(key);
  String(s);
}
void Writer::BoolMember(std::string_view key, bool v) {
  Key(key);
  Bool(v);
}
void Writer::IntMember(std::string_view key, int64_t v) {
  Key(key);
  Int(v);
}
void Writer::DoubleMember(std::string_view key, double v) {
  Key(key);
  Double(v);
}
void Writer::OptionalStringMember(std::string_view key, std::string_view s) {
  // Returns before `Separate` is reached, so a member left out leaves no stray comma.
  if (!s.empty()) StringMember(key, s);
}

void Writer::StringList(const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    Null();
    return;
  }
  BeginArray();
  for (const auto& s : *list) String(s);
  EndArray();
}

// Each call adds another line feed. The result is a copy, and a value that could not be written
// shows only in `error()`.
std::string Writer::Finish() {
  *out_ += '\n';
  return *out_;
}

}  // namespace vyn::json
