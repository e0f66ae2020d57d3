#include "accountlib/util/json_writer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace vyn::accountutil {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t ValidUTF8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n;
  unsigned min;
  unsigned code;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string QuoteJSON(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': case '>': case '&': AppendUnicodeEscape(out, c); break;
        default:
          if (c < 0x20) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      i++;
      continue;
    }
    const size_t n = ValidUTF8Length(s, i);
    if (n == 0) {
      out += "\\ufffd";
      i++;
      continue;
    }
    // U+2028 and U+2029 break JavaScript string literals.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(s[i + 2]) & 1));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string JSONNumber(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  const double abs = std::fabs(v);
  const bool exponent = abs < 1e-6 || abs >= 1e21;
  auto res = exponent ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific)
                      : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (exponent) {
    // "1e-07" -> "1e-7": exponents carry no leading zero.
    const size_t e = out.find('e');
    if (e != std::string::npos && e + 2 < out.size() && out[e + 2] == '0') {
      out.erase(e + 2, 1);
    }
  }
  return out;
}

void JSONWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) out_ += ',';
    has_value_.back() = true;
  }
}

void JSONWriter::BeginObject() {
  Separate();
  out_ += '{';
  has_value_.push_back(false);
}
void JSONWriter::EndObject() {
  out_ += '}';
  has_value_.pop_back();
}
void JSONWriter::BeginArray() {
  Separate();
  out_ += '[';
  has_value_.push_back(false);
}
void JSONWriter::EndArray() {
  out_ += ']';
  has_value_.pop_back();
}
void JSONWriter::Key(std::string_view key) {
  Separate();
  out_ += QuoteJSON(key);
  out_ += ':';
  after_key_ = true;
}
void JSONWriter::String(std::string_view s) {
  Separate();
  out_ += QuoteJSON(s);
}
void JSONWriter::Int(int64_t v) {
  Separate();
  out_ += std::to_string(v);
}
void JSONWriter::Uint(uint64_t v) {
  Separate();
  out_ += std::to_string(v);
}
void JSONWriter::Double(double v) {
  Separate();
  out_ += JSONNumber(v);
}
void JSONWriter::Bool(bool v) {
  Separate();
  out_ += v ? "true" : "false";
}
void JSONWriter::Null() {
  Separate();
  out_ += "null";
}

void JSONWriter::Value(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      BeginObject();
      // nlohmann keeps object members sorted by key.
      for (const auto& [key, member] : v.items()) {
        Key(key);
        Value(member);
      }
      EndObject();
      break;
    case nlohmann::json::value_t::array:
      BeginArray();
      for (const auto& element : v) Value(element);
      EndArray();
      break;
    case nlohmann::json::value_t::string: String(v.get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::boolean: Bool(v.get<bool>()); break;
    case nlohmann::json::value_t::number_integer: Int(v.get<int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: Uint(v.get<uint64_t>()); break;
    case nlohmann::json::value_t::number_float: Double(v.get<double>()); break;
    default: Null(); break;
  }
}

void JSONWriter::StringMember(std::string_view key, std::string_view s) {
  Key(key);
  String(s);
}
void JSONWriter::BoolMember(std::string_view key, bool v) {
  Key(key);
  Bool(v);
}
void JSONWriter::IntMember(std::string_view key, int64_t v) {
  Key(key);
  Int(v);
}
void JSONWriter::DoubleMember(std::string_view key, double v) {
  Key(key);
  Double(v);
}
void JSONWriter::OptionalStringMember(std::string_view key, std::string_view s) {
  if (!s.empty()) StringMember(key, s);
}

void JSONWriter::StringList(const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    Null();
    return;
  }
  BeginArray();
  for (const auto& s : *list) String(s);
  EndArray();
}

std::string JSONWriter::Finish() {
  out_ += '\n';
  return out_;
}

}  // namespace vyn::accountutil
