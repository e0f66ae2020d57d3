#include "core/types/hex.h"

#include <algorithm>

namespace vyn::types {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::vector<uint8_t>> ParseHEX(std::string_view text, size_t n) {
  if (text.empty()) return std::vector<uint8_t>(n, 0);
  auto not_hex = [&] { return errors::New("Invalid input: " + std::string(text) + " is not hex"); };
  if (text.size() / 2 != n || text.size() % 2 != 0) return not_hex();
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i++) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return not_hex();
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return out;
}

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string IdentifierText(std::span<const uint8_t> bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) return "";
  return HexText(bytes);
}

}  // namespace vyn::types
