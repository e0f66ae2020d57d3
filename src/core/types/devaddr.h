// The 32-bit device address and the address prefix (an address range given
// by its first `Length` bits).
//
//   Result<DevAddrPrefix> p = ParseDevAddrPrefix("26001ADA/24");
//   p->String() == "26001A00/24"        // parsing masks the address
//   addr.HasPrefix(*p)                  // the first 24 bits agree
//
// The prefix's binary form (5 bytes: the low 8 bits of the length, then the
// address) is also how discovery announcements carry prefixes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/identifier.h"
#include "utils/errors/result.h"

namespace vyn::types {

struct DevAddrPrefix;

class DevAddr : public internal::FixedBytes<DevAddr, 4> {
 public:
  static constexpr std::string_view kLengthName = "DevAddr";
  using FixedBytes::FixedBytes;

  // The address with its first `bits` bits kept and the others zero.
  DevAddr Mask(int bits) const;
  // The first prefix.Length bits from prefix.DevAddr, the rest from this
  // address; a negative length counts as a very large one.
  DevAddr WithPrefix(const DevAddrPrefix& prefix) const;
  // True when this address and the prefix's agree in the prefix's first
  // Length bits.
  bool HasPrefix(const DevAddrPrefix& prefix) const;
};

// The address of the text (8 hexadecimal digits, or empty for zero), or
// "Invalid input: <text> is not hex".
Result<DevAddr> ParseDevAddr(std::string_view text);

struct DevAddrPrefix {
  types::DevAddr DevAddr;
  int Length = 0;

  // "<address>/<length>", the address as 8 digits also when it is zero.
  std::string String() const;
  std::string MarshalText() const { return String(); }
  // ParseDevAddrPrefix of the text; on failure the value is unchanged.
  errors::Error UnmarshalText(std::string_view text);

  // 5 bytes: the low 8 bits of Length, then the address bytes.
  std::vector<uint8_t> Bytes() const;
  std::vector<uint8_t> Marshal() const { return Bytes(); }
  std::vector<uint8_t> MarshalBinary() const { return Bytes(); }
  // Copies the 5 bytes to the start of `buffer` (as many as fit); returns 5.
  size_t MarshalTo(std::span<uint8_t> buffer) const;
  static constexpr size_t Size() { return 5; }
  // Exactly 5 bytes, else "vyn/core: Invalid length for DevAddrPrefix" with
  // the value unchanged; the address is masked to the length read.
  errors::Error UnmarshalBinary(std::span<const uint8_t> data);
  // Resets to address zero and length 0, then decodes as UnmarshalBinary.
  errors::Error Unmarshal(std::span<const uint8_t> data);

  friend bool operator==(const DevAddrPrefix&, const DevAddrPrefix&) = default;
};

// Finds the first "<8 hex digits>/<decimal digits>" anywhere in the text and
// returns that prefix with the address masked to the length. The length has
// no range check; one too large for an int and a text without such a match
// fail with "Invalid Prefix".
Result<DevAddrPrefix> ParseDevAddrPrefix(std::string_view text);

}  // namespace vyn::types
