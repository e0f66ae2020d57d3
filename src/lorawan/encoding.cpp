#include "lorawan/encoding.h"

#include "common/format/format.h"

namespace vyn::lorawan {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexString(ByteView data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
  return out;
}

Result<Bytes> DecodeHex(std::string_view text) {
  for (char c : text) {
    if (HexValue(c) < 0) {
      auto u = static_cast<unsigned char>(c);
      std::string shown = (u >= 0x20 && u < 0x7F) ? format::Sprintf(" '%c'", c) : "";
      return errors::New(format::Sprintf("encoding/hex: invalid byte: U+%04X%s", u, shown));
    }
  }
  if (text.size() % 2 != 0) return errors::New("encoding/hex: odd length hex string");
  Bytes out(text.size() / 2);
  for (size_t i = 0; i < out.size(); i++) {
    out[i] = static_cast<uint8_t>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  }
  return out;
}

}  // namespace vyn::lorawan
