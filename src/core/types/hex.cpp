/*
 * Puts the fixed-width and all-zero rules of the identifier types on top of the general hex codec.
 * Parsing checks the width before it decodes, and the two identifier printers share one zero test.
 */
#include "core/types/hex.h"

#include <algorithm>

#include "utils/hex/hex.h"

namespace vyn::types {

int HexDigit(char c) { return hex::Digit(c); }

Result<std::vector<uint8_t>> ParseHEX(std::string_view text, size_t n) {
  if (text.empty()) return std::vector<uint8_t>(n, 0);
  auto not_hex = [&] { return errors::New("Invalid input: " + std::string(text) + " is not hex"); };
  // Halving rounds down, so 17 digits for n = 8 pass the first test (17 / 2 = 8) and only the
  // parity test turns them away.
  if (text.size() / 2 != n || text.size() % 2 != 0) return not_hex();
  hex::Decoded decoded = hex::Decode(text);
  if (!decoded.ok()) return not_hex();
  return std::move(decoded.bytes);
}

std::string HexText(std::span<const uint8_t> bytes) { return hex::Encode(bytes, hex::Case::kUpper); }

std::string IdentifierText(std::span<const uint8_t> bytes) {
  std::string out;
  AssignIdentifierText(out, bytes);
  return out;
}

void AssignIdentifierText(std::string& out, std::span<const uint8_t> bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) {
    out.clear();
    return;
  }
  out.resize(2 * bytes.size());  // nothing to do for a text of this width already
  hex::EncodeInto(out, bytes, hex::Case::kUpper);
}

}  // namespace vyn::types
