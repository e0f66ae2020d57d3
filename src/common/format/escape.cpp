#include "common/format/escape.h"

#include <cstdint>

namespace vyn::format {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, const char* prefix, uint8_t b) {
  out += prefix;
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The length of the valid UTF-8 sequence of more than one byte at the start
// of `s`, or 0 when it is none (overlong forms, surrogates and code points
// past U+10FFFF are no valid UTF-8).
size_t SequenceLength(std::string_view s, uint32_t& code_point) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t n = 0;
  uint32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, code_point = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code_point = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code_point = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (b & 0x3F);
  }
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return n;
}

bool IsPlain(std::string_view text, bool keep_lines) {
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (keep_lines && (b == '\n' || b == '\t')) continue;
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

// A line feed or tab kept as it is, or the carriage return of a CR LF.
bool KeptLayout(std::string_view text, size_t i) {
  const char c = text[i];
  return c == '\n' || c == '\t' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

std::string Escape(std::string_view text, bool keep_lines) {
  if (IsPlain(text, keep_lines)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      if (keep_lines && KeptLayout(text, i)) {
        out += static_cast<char>(b);
        ++i;
        continue;
      }
      switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (b < 0x20 || b == 0x7F) {
            AppendHexByte(out, "\\x", b);
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    uint32_t code_point = 0;
    const size_t n = SequenceLength(text.substr(i), code_point);
    if (n == 0) {
      AppendHexByte(out, "\\x", b);
      ++i;
    } else if (code_point <= 0x9F) {
      AppendHexByte(out, "\\u00", static_cast<uint8_t>(code_point));
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) { return Escape(text, false); }

std::string EscapeControlCharactersKeepingLines(std::string_view text) { return Escape(text, true); }

}  // namespace vyn::format
