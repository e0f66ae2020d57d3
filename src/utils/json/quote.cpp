#include "utils/json/quote.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vyn::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid
// (overlong forms, surrogates and values beyond U+10FFFF included).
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

void AppendASCII(std::string& out, unsigned char c, ControlEscapes controls) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b':
    case '\f':
      if (controls == ControlEscapes::kShort) {
        out += c == '\b' ? "\\b" : "\\f";
        return;
      }
      break;
    default: break;
  }
  if (c < 0x20 || c == '<' || c == '>' || c == '&') {
    AppendUnicodeEscape(out, c);
  } else {
    out += static_cast<char>(c);
  }
}

// The bytes that stand for themselves inside a literal: printable ASCII
// but for the quote, the backslash and the three HTML characters.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; c++) plain[static_cast<size_t>(c)] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

}  // namespace

void AppendQuoted(std::string& out, std::string_view s, ControlEscapes controls) {
  // Most texts (every key of the tool's records) are plain throughout: the
  // literal goes on in one piece, the quotes written with it.
  if (std::all_of(s.begin(), s.end(), [](char c) { return kPlain[static_cast<unsigned char>(c)]; })) {
    const size_t at = out.size();
    out.append(s.size() + 2, '"');
    if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
    return;
  }
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    // Runs of plain bytes, most texts whole, go in one piece.
    size_t end = i;
    while (end < s.size() && kPlain[static_cast<unsigned char>(s[end])]) end++;
    out.append(s.substr(i, end - i));
    i = end;
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      AppendASCII(out, c, controls);
      i++;
      continue;
    }
    const size_t n = ValidUTF8Length(s, i);
    if (n == 0) {
      out += "\\ufffd";
      i++;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(s[i + 2]) & 1));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

std::string Quote(std::string_view s, ControlEscapes controls) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendQuoted(out, s, controls);
  return out;
}

}  // namespace vyn::json
