// The frame codec's own fixed-size identifier forms.
//
// They are namesakes of the identifier types of core/types and keep the same
// stored order (most significant byte first), so a value moves between the
// two by copying `bytes`. Their text form differs: lower-case hexadecimal of
// the stored bytes, with no special case for the all-zero value.
//
//   DevAddr addr;                       // bytes 26 01 1B DA
//   addr.String() == "26011bda";
//   addr.MarshalBinary() == {0xDA, 0x1B, 0x01, 0x26};   // air order
//   addr.NwkID() == 0x13;
//
// `MIC` is kept in frame order (the order in which it travels).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lorawan/bytes.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

// Common body of the identifier forms: N stored bytes with the lower-case
// hexadecimal text form.
template <size_t N>
struct FixedBytes {
  std::array<uint8_t, N> bytes{};

  std::string String() const;
  Result<std::string> MarshalText() const { return String(); }
  friend bool operator==(const FixedBytes&, const FixedBytes&) = default;
};

// Decodes hexadecimal text of exactly `out.size()` bytes into `out`; the hex
// decoder's error for bad text, "lorawan: exactly %d bytes are expected" for
// another length. `out` is unchanged on failure.
Error UnmarshalHexText(std::string_view text, std::span<uint8_t> out);

// Stores exactly `out.size()` bytes given in air order reversed; "lorawan: %d
// bytes of data are expected" for another length.
Error UnmarshalReversed(ByteView data, std::span<uint8_t> out);

struct DevAddr : FixedBytes<4> {
  // The 4 bytes in air order (reversed); never fails.
  Result<Bytes> MarshalBinary() const { return Bytes(bytes.rbegin(), bytes.rend()); }
  Error UnmarshalBinary(ByteView data) { return UnmarshalReversed(data, bytes); }
  Error UnmarshalText(std::string_view text) { return UnmarshalHexText(text, bytes); }
  // The top 7 bits of the address.
  uint8_t NwkID() const { return bytes[0] >> 1; }
};

struct EUI64 : FixedBytes<8> {
  Result<Bytes> MarshalBinary() const { return Bytes(bytes.rbegin(), bytes.rend()); }
  Error UnmarshalBinary(ByteView data) { return UnmarshalReversed(data, bytes); }
  Error UnmarshalText(std::string_view text) { return UnmarshalHexText(text, bytes); }
};

struct AES128Key : FixedBytes<16> {
  Error UnmarshalText(std::string_view text) { return UnmarshalHexText(text, bytes); }
};

struct NetID : FixedBytes<3> {
  Error UnmarshalText(std::string_view text) { return UnmarshalHexText(text, bytes); }
  // The low 7 bits of the NetID.
  uint8_t NwkID() const { return bytes[2] & 0x7F; }
};

struct AppNonce : FixedBytes<3> {};
struct DevNonce : FixedBytes<2> {};
struct MIC : FixedBytes<4> {};

}  // namespace vyn::lorawan
