/*
 * Converts between bytes and base64 text in groups of three bytes and four characters. Encode
 * packs a group into 24 bits and reads them out as 6-bit digits. DecodeBytes goes the other way
 * through lookup tables built at compile time and stops at the first offset that does not fit;
 * Decode turns that offset into an error through IllegalAt.
 */
#include "utils/base64/base64.h"

#include <algorithm>
#include <array>

namespace vyn::base64 {
namespace {

constexpr char kStandardDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURLDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverts a digit string into a table indexed by byte, with -1 for bytes outside the alphabet: in
// the standard one "B" maps to 1 and "-" to -1. With 256 entries a lookup needs no range check.
constexpr std::array<int8_t, 256> Values(const char* digits) {
  std::array<int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; i++) values[static_cast<uint8_t>(digits[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> kStandardValues = Values(kStandardDigits);
constexpr std::array<int8_t, 256> kURLValues = Values(kURLDigits);

const char* Digits(Alphabet a) { return a == Alphabet::kURL ? kURLDigits : kStandardDigits; }
const std::array<int8_t, 256>& ValuesOf(Alphabet a) {
  return a == Alphabet::kURL ? kURLValues : kStandardValues;
}

Decoded Illegal(size_t at) { return Decoded{{}, at}; }

}  // namespace

Error IllegalAt(size_t offset) {
  return errors::New("illegal base64 data at input byte " + std::to_string(offset));
}

Result<std::vector<uint8_t>> Decode(std::string_view text, Encoding encoding) {
  Decoded decoded = DecodeBytes(text, encoding);
  if (decoded.illegal_at) return IllegalAt(*decoded.illegal_at);
  return std::move(decoded.bytes);
}

std::string Encode(std::span<const uint8_t> data, Encoding encoding) {
  const char* digits = Digits(encoding.alphabet);
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Unpadded text may need
  // fewer.
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t n = std::min<size_t>(3, data.size() - i);
    // The first byte takes the top 8 of 24 bits and absent bytes stay zero. "hi" gives 0x686900,
    // whose leading digits 26, 6 and 36 are "aGk".
    uint32_t group = uint32_t{data[i]} << 16;
    if (n > 1) group |= uint32_t{data[i + 1]} << 8;
    if (n > 2) group |= data[i + 2];
    out.push_back(digits[group >> 18 & 63]);
    out.push_back(digits[group >> 12 & 63]);
    if (n > 1) {
      out.push_back(digits[group >> 6 & 63]);
    } else if (encoding.padded) {
      out.push_back('=');
    }
    if (n > 2) {
      out.push_back(digits[group & 63]);
    } else if (encoding.padded) {
      out.push_back('=');
    }
  }
  return out;
}

std::string Encode(std::string_view data, Encoding encoding) {
  return Encode(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), encoding);
}

Decoded DecodeBytes(std::string_view text, Encoding encoding) {
  const auto& values = ValuesOf(encoding.alphabet);
  // A single leftover character carries 6 bits, too few for a byte, so "aGkha" is refused at
  // offset 4.
  if (!encoding.padded && text.size() % 4 == 1) return Illegal(text.size() - 1);
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  for (size_t i = 0; i < text.size(); i += 4) {
    // A group of four characters; in a padded text the last one or two of
    // the very last group may be "=", in an unpadded one that group may be
    // two or three characters long.
    const size_t have = std::min<size_t>(4, text.size() - i);
    uint32_t group = 0;
    size_t digits = 0;
    for (size_t j = 0; j < 4; j++) {
      if (j >= have) {
        // The characters present were fine, so the fault lies where the next one is due: "lUN"
        // gives offset 3.
        if (encoding.padded) return Illegal(text.size());
        // Shifts zeros in for the absent characters, so the bytes below sit at the same bit
        // positions as in a full group.
        group <<= 6;
        continue;
      }
      const char c = text[i + j];
      const int8_t v = values[static_cast<uint8_t>(c)];
      if (v >= 0 && digits == j) {
        group = group << 6 | static_cast<uint32_t>(v);
        digits++;
        continue;
      }
      // A byte needs two digits, so "=" can stand third at the earliest, and there it needs
      // another "=" after it: "lQ=x" fails at 2, not at 3.
      const bool padding = encoding.padded && c == '=' && j >= 2 && i + 4 == text.size() &&
                           (j == 3 || text[i + 3] == '=');
      if (!padding) return Illegal(i + j);
      group <<= 6;
    }
    out.push_back(static_cast<uint8_t>(group >> 16));
    // Two digits yield one byte, three yield two and four yield three.
    if (digits > 2) out.push_back(static_cast<uint8_t>(group >> 8));
    if (digits > 3) out.push_back(static_cast<uint8_t>(group));
  }
  return Decoded{std::move(out), std::nullopt};
}

}  // namespace vyn::base64
