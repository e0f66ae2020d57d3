// JSON string literals as the network's servers write them: the characters
// <, > and & as \u003c, \u003e and \u0026 (so that a text can sit inside
// HTML), U+2028 and U+2029 escaped (they end a JavaScript line), other
// control characters as \u00XX, and each byte that does not start valid
// UTF-8 replaced by U+FFFD.
//
//   json::Quote("a<b")      == R"("a\u003cb")"
//   json::Quote("bad \xff") == R"("bad \ufffd")"
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vyn::json {

// How backspace and form feed are written: the account server's documents
// spell them \u0008 and \u000c, the application records \b and \f.
enum class ControlEscapes { kUnicode, kShort };

// `s` as a JSON string literal, quotes included.
std::string Quote(std::string_view s, ControlEscapes controls = ControlEscapes::kUnicode);
// The same, appended to `out`.
void AppendQuoted(std::string& out, std::string_view s, ControlEscapes controls);
// The literal's characters without its quotes, appended to `out`: for a
// writer that writes the quotes with the text around them.
void AppendEscaped(std::string& out, std::string_view s, ControlEscapes controls);
namespace internal {

// The bytes that stand for themselves inside a literal: printable ASCII
// but for the quote, the backslash and the three HTML characters.
inline constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; c++) plain[static_cast<size_t>(c)] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

// Sixteen bytes at a time: a byte that needs escaping is below 0x20 or at
// 0x80 and above (below 0x20 as a signed byte), or one of five characters.
using Chunk = signed char __attribute__((vector_size(16)));

inline bool ChunkIsPlain(const char* bytes) {
  Chunk c;
  std::memcpy(&c, bytes, sizeof c);
  const Chunk escaped = (c < 0x20) | (c == '"') | (c == '\\') | (c == '<') | (c == '>') | (c == '&');
  uint64_t halves[2];
  std::memcpy(halves, &escaped, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

}  // namespace internal

// True when every byte of `s` stands for itself inside a literal, so that
// AppendEscaped appends `s` as it is. Inline: writers ask it of every text.
inline bool IsPlain(std::string_view s) {
  using internal::Chunk;
  if (s.size() >= sizeof(Chunk)) {
    // Whole chunks, then the last sixteen bytes, which may overlap the
    // chunk before them.
    for (size_t i = 0; s.size() - i > sizeof(Chunk); i += sizeof(Chunk)) {
      if (!internal::ChunkIsPlain(s.data() + i)) return false;
    }
    return internal::ChunkIsPlain(s.data() + s.size() - sizeof(Chunk));
  }
  if (s.size() >= sizeof(Chunk) / 2) {
    // The first and the last eight bytes, which may overlap, as one chunk.
    char both[sizeof(Chunk)];
    std::memcpy(both, s.data(), sizeof both / 2);
    std::memcpy(both + sizeof both / 2, s.data() + s.size() - sizeof both / 2, sizeof both / 2);
    return internal::ChunkIsPlain(both);
  }
  return std::all_of(s.begin(), s.end(), [](char c) { return internal::kPlain[static_cast<unsigned char>(c)]; });
}

}  // namespace vyn::json
