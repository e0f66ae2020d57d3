#include "utils/hex/hex.h"

namespace vyn::hex {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

}  // namespace

std::string Encode(std::span<const uint8_t> data, Case letters) {
  const char* digits = letters == Case::kUpper ? kUpperDigits : kLowerDigits;
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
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
  if (text.size() % 2 != 0) {
    out.odd_length = true;
    return out;
  }
  out.bytes.resize(text.size() / 2);
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    out.bytes[i] = static_cast<uint8_t>(Digit(text[2 * i]) << 4 | Digit(text[2 * i + 1]));
  }
  return out;
}

}  // namespace vyn::hex
