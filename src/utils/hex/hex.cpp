/*
 * Converts bytes to hexadecimal text and back. Both Encode overloads go through AppendEncoded to
 * EncodeInto, which copies ready-made digit pairs from a table. Decode checks the whole text
 * before it converts any of it.
 */
#include "utils/hex/hex.h"

#include <algorithm>
#include <cstring>

namespace vyn::hex {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The two digits of every byte value, in one table per case.
struct Pairs {
  // Two characters without a terminating zero, so a pair is copied by length.
  char digits[256][2];
};
constexpr Pairs MakePairs(const char* digits) {
  Pairs pairs{};
  for (int b = 0; b < 256; ++b) {
    // For 0x26 the high half gives '2' and the low half '6'.
    pairs.digits[b][0] = digits[b >> 4];
    pairs.digits[b][1] = digits[b & 0x0F];
  }
  return pairs;
}
constexpr Pairs kLowerPairs = MakePairs(kLowerDigits);
constexpr Pairs kUpperPairs = MakePairs(kUpperDigits);

}  // namespace

void EncodeInto(std::span<char> out, std::span<const uint8_t> data, Case letters) {
  const Pairs& pairs = letters == Case::kUpper ? kUpperPairs : kLowerPairs;
  // The shorter side decides: an `out` of 5 characters takes two bytes and its last character is
  // untouched.
  const size_t n = std::min(data.size(), out.size() / 2);
  for (size_t i = 0; i < n; ++i) std::memcpy(&out[2 * i], pairs.digits[data[i]], 2);
}

void AppendEncoded(std::string& out, std::span<const uint8_t> data, Case letters) {
  // Taken before the resize, so the new digits start right after the existing text.
  const size_t at = out.size();
  out.resize(at + data.size() * 2);
  EncodeInto(std::span<char>(out).subspan(at), data, letters);
}

std::string Encode(std::span<const uint8_t> data, Case letters) {
  std::string out;
  AppendEncoded(out, data, letters);
  return out;
}

std::string Encode(std::string_view data, Case letters) {
  return Encode(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), letters);
}

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Decoded Decode(std::string_view text) {
  Decoded out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Digit(text[i]) < 0) {
      out.invalid_at = i;
      return out;
    }
  }
  // Checked only after the scan, so "26g" reports offset 2 and not its odd length.
  if (text.size() % 2 != 0) {
    out.odd_length = true;
    return out;
  }
  out.bytes.resize(text.size() / 2);
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    // Every character has passed the scan, so Digit cannot return -1 here.
    out.bytes[i] = static_cast<uint8_t>(Digit(text[2 * i]) << 4 | Digit(text[2 * i + 1]));
  }
  return out;
}

}  // namespace vyn::hex
