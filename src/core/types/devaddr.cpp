/*
 * Masks, combines, parses and encodes device addresses and their prefixes. WithPrefix does the bit
 * work: Mask applies it to a zero address, and HasPrefix compares two masked addresses. Both the
 * text and the binary decoder mask the address to the length they read, so a decoded prefix has no
 * bits set beyond its length; one filled field by field may have some.
 */
#include "core/types/devaddr.h"

#include <algorithm>
#include <charconv>

namespace vyn::types {

DevAddr DevAddr::Mask(int bits) const { return DevAddr().WithPrefix(DevAddrPrefix{*this, bits}); }

DevAddr DevAddr::WithPrefix(const DevAddrPrefix& prefix) const {
  DevAddr out;
  // The budget is unsigned on purpose: a negative length takes the whole
  // prefix address.
  auto budget = static_cast<unsigned int>(prefix.Length);
  for (size_t i = 0; i < kWidth; i++) {
    if (budget >= 8) {
      out[i] = prefix.DevAddr[i];
      budget -= 8;
      continue;
    }
    // The set bits of `keep` come from this address, the others from the prefix. Length 12 takes
    // byte 0 whole and reaches byte 1 with a budget of 4, so `keep` is 0x0F and the byte is split
    // in half. Once the budget is 0, `keep` is 0xFF and the remaining bytes are this address's
    // own.
    auto keep = static_cast<uint8_t>(0xFFu >> budget);
    out[i] = static_cast<uint8_t>((prefix.DevAddr[i] & ~keep) | ((*this)[i] & keep));
    budget = 0;
  }
  return out;
}

bool DevAddr::HasPrefix(const DevAddrPrefix& prefix) const {
  // Masking both sides makes stray bits beyond the length harmless. With length 0 both sides are
  // zero, so every address matches.
  return Mask(prefix.Length) == prefix.DevAddr.Mask(prefix.Length);
}

Result<DevAddr> ParseDevAddr(std::string_view text) { return internal::ParseFixed<DevAddr>(text); }

std::string DevAddrPrefix::String() const {
  // A zero address prints as an empty text on its own, which would leave only "/0" here.
  std::string address = DevAddr.IsEmpty() ? "00000000" : DevAddr.String();
  return address + "/" + std::to_string(Length);
}

errors::Error DevAddrPrefix::UnmarshalText(std::string_view text) {
  Result<DevAddrPrefix> parsed = ParseDevAddrPrefix(text);
  if (!parsed.ok()) return parsed.error();
  *this = *parsed;
  return {};
}

std::vector<uint8_t> DevAddrPrefix::Bytes() const {
  std::vector<uint8_t> out(Size());
  MarshalTo(out);
  return out;
}

size_t DevAddrPrefix::MarshalTo(std::span<uint8_t> buffer) const {
  // The length is cut to one byte: 300 is stored as 44.
  std::array<uint8_t, 5> bytes{static_cast<uint8_t>(Length & 0xFF)};
  std::copy(DevAddr.Array().begin(), DevAddr.Array().end(), bytes.begin() + 1);
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
  return Size();
}

errors::Error DevAddrPrefix::UnmarshalBinary(std::span<const uint8_t> data) {
  if (data.size() != Size()) return LengthError("DevAddrPrefix");
  types::DevAddr address;
  std::copy_n(data.begin() + 1, 4, address.Array().begin());
  Length = data[0];
  // The length read is 0 to 255; from 32 up the mask keeps the whole address.
  DevAddr = address.Mask(Length);
  return {};
}

errors::Error DevAddrPrefix::Unmarshal(std::span<const uint8_t> data) {
  *this = DevAddrPrefix{};
  return UnmarshalBinary(data);
}

namespace {

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

// The start of the leftmost "<8 xdigits>/<digit>" in `text`, or npos.
size_t FindPrefix(std::string_view text) {
  // Counting the run of hexadecimal digits that ends at each position keeps
  // the scan linear however long the text is.
  size_t run = 0;
  // Stopping one short of the end guarantees a character after the slash. A run of 8 or more means
  // i is at least 8, so i - 8 cannot wrap; for "0026001ADA/24" the slash is at 10 and the start is
  // 2, the last eight digits.
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] == '/' && run >= 8 && IsDecimal(text[i + 1])) return i - 8;
    run = HexDigit(text[i]) >= 0 ? run + 1 : 0;
  }
  return std::string_view::npos;
}

}  // namespace

Result<DevAddrPrefix> ParseDevAddrPrefix(std::string_view text) {
  size_t start = FindPrefix(text);
  if (start == std::string_view::npos) return errors::New("Invalid Prefix");
  Result<types::DevAddr> address = ParseDevAddr(text.substr(start, 8));
  if (!address.ok()) return address.error();
  // Skips the eight address digits and the slash; FindPrefix has made sure that at least one
  // decimal digit follows.
  std::string_view digits = text.substr(start + 9);
  digits = digits.substr(0, std::find_if_not(digits.begin(), digits.end(), IsDecimal) - digits.begin());
  int length = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // The text is all digits by now, so what fails here is a number too large for an int.
  if (ec != std::errc() || end != digits.data() + digits.size()) return errors::New("Invalid Prefix");
  return DevAddrPrefix{address->Mask(length), length};
}

}  // namespace vyn::types
