#include "lorawan/encoding.h"

#include <array>

#include "common/format/format.h"

namespace vyn::lorawan {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::array<int8_t, 256> Base64Values() {
  std::array<int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; i++) values[static_cast<uint8_t>(kBase64Digits[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> kBase64Values = Base64Values();

Error IllegalBase64(size_t at) { return errors::New(format::Sprintf("illegal base64 data at input byte %d", at)); }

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

std::string Base64String(ByteView data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    size_t n = std::min<size_t>(3, data.size() - i);
    uint32_t group = uint32_t(data[i]) << 16;
    if (n > 1) group |= uint32_t(data[i + 1]) << 8;
    if (n > 2) group |= data[i + 2];
    out.push_back(kBase64Digits[group >> 18 & 63]);
    out.push_back(kBase64Digits[group >> 12 & 63]);
    out.push_back(n > 1 ? kBase64Digits[group >> 6 & 63] : '=');
    out.push_back(n > 2 ? kBase64Digits[group & 63] : '=');
  }
  return out;
}

Result<Bytes> DecodeBase64(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    // A group of four characters, of which the last one or two may be "="
    // padding, but only in the very last group.
    size_t have = std::min<size_t>(4, text.size() - i);
    uint32_t group = 0;
    int digits = 0;
    for (size_t j = 0; j < 4; j++) {
      if (j >= have) return IllegalBase64(text.size());
      char c = text[i + j];
      int8_t v = kBase64Values[static_cast<uint8_t>(c)];
      if (v >= 0 && digits == int(j)) {
        group = group << 6 | uint32_t(v);
        digits++;
        continue;
      }
      bool padding = c == '=' && j >= 2 && i + 4 == text.size() && (j == 3 || text[i + 3] == '=');
      if (!padding) return IllegalBase64(i + j);
      group <<= 6;
    }
    out.push_back(uint8_t(group >> 16));
    if (digits > 2) out.push_back(uint8_t(group >> 8));
    if (digits > 3) out.push_back(uint8_t(group));
  }
  return out;
}

}  // namespace vyn::lorawan
