#include "core/types/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/format/format.h"
#include "utils/base64/base64.h"

namespace vyn::types {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view s) {
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      i++;
      switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        default: break;
      }
      // Controls and the characters HTML gives meaning to go as \u00XX.
      if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
      } else {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    format::Rune rune = format::DecodeRune(s.substr(i));
    if (!rune.valid) {
      out += "\\ufffd";
    } else if (rune.value == 0x2028 || rune.value == 0x2029) {
      out += rune.value == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, rune.size));
    }
    i += rune.size;
  }
  out.push_back('"');
}

// The shortest digits of `v` in the form "-1.2345e-07", with "e-07" written
// "e-7".
std::string ShortestScientific(double v, bool is32) {
  char buffer[64];
  auto style = std::chars_format::scientific;
  auto result = is32 ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v), style)
                     : std::to_chars(buffer, buffer + sizeof buffer, v, style);
  std::string text(buffer, result.ptr);
  size_t n = text.size();
  if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  return text;
}

// The same digits as a plain decimal: "1e+20" -> "100000000000000000000",
// "-1e-6" -> "-0.000001". (A fixed conversion of the float itself would
// print every digit of its binary value instead of the shortest ones.)
std::string FixedFromScientific(std::string_view text) {
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The decimal point stands after digit number exponent + 1.
  int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return sign + out;
}

}  // namespace

void JSONWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (need_comma_) out_.push_back(',');
}

void JSONWriter::BeginObject() {
  Separate();
  out_.push_back('{');
  need_comma_ = false;
}
void JSONWriter::EndObject() {
  out_.push_back('}');
  need_comma_ = true;
}
void JSONWriter::BeginArray() {
  Separate();
  out_.push_back('[');
  need_comma_ = false;
}
void JSONWriter::EndArray() {
  out_.push_back(']');
  need_comma_ = true;
}

void JSONWriter::Key(std::string_view key) {
  Separate();
  AppendEscaped(out_, key);
  out_.push_back(':');
  after_key_ = true;
}

void JSONWriter::String(std::string_view s) {
  Separate();
  AppendEscaped(out_, s);
  need_comma_ = true;
}

void JSONWriter::Bool(bool b) {
  Separate();
  out_ += b ? "true" : "false";
  need_comma_ = true;
}
void JSONWriter::Null() {
  Separate();
  out_ += "null";
  need_comma_ = true;
}
void JSONWriter::Int(int64_t v) {
  Separate();
  out_ += std::to_string(v);
  need_comma_ = true;
}
void JSONWriter::Uint(uint64_t v) {
  Separate();
  out_ += std::to_string(v);
  need_comma_ = true;
}
void JSONWriter::Float32(float v) { Float(v, true); }
void JSONWriter::Float64(double v) { Float(v, false); }

void JSONWriter::Float(double v, bool is32) {
  Separate();
  need_comma_ = true;
  if (!std::isfinite(v)) {
    if (!error_) error_ = errors::New("json: unsupported value: " + format::FloatString(v));
    out_ += "null";
    return;
  }
  // Plain decimals between 1e-6 and 1e21, exponents outside; in both the
  // shortest digits that read back to the same value of the float's width.
  double magnitude = std::fabs(v);
  bool exponent = is32 ? magnitude != 0 && (static_cast<float>(magnitude) < 1e-6f ||
                                            static_cast<float>(magnitude) >= 1e21f)
                       : magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  std::string text = ShortestScientific(v, is32);
  out_ += exponent ? text : FixedFromScientific(text);
}

void JSONWriter::Bytes(std::span<const uint8_t> data) { String(Base64Encode(data)); }

void JSONWriter::Value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      BeginObject();
      for (const auto& [key, item] : value.items()) {
        Key(key);
        Value(item);
      }
      EndObject();
      return;
    case nlohmann::json::value_t::array:
      BeginArray();
      for (const auto& item : value) Value(item);
      EndArray();
      return;
    case nlohmann::json::value_t::string: String(value.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: Bool(value.get<bool>()); return;
    case nlohmann::json::value_t::number_integer: Int(value.get<int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: Uint(value.get<uint64_t>()); return;
    case nlohmann::json::value_t::number_float: Float64(value.get<double>()); return;
    default: Null(); return;
  }
}

std::string Base64Encode(std::span<const uint8_t> data) { return base64::Encode(data); }

Result<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  base64::Decoded decoded = base64::DecodeBytes(text);
  if (!decoded.illegal_at) return std::move(decoded.bytes);
  // The records name a cut-off last group by where it starts.
  const size_t last_group = text.size() - text.size() % 4;
  return base64::IllegalAt(std::min(*decoded.illegal_at, last_group));
}

}  // namespace vyn::types
