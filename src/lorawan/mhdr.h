// The frame header byte: message type and major version.
//
//   MHDR{UnconfirmedDataUp, LoRaWANR1}.Byte() == 0x40
//   MType(9).String() == "MType(9)"
#pragma once

#include <cstdint>
#include <string>

#include "lorawan/bytes.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

// The message type (bits 5-7 of the header byte). Any 8-bit value can be held;
// only 0 to 7 have names.
class MType {
 public:
  constexpr MType(uint8_t value = 0) : value_(value) {}
  constexpr operator uint8_t() const { return value_; }

  // "JoinRequest", ..., "Proprietary", or "MType(N)" from 8 on.
  std::string String() const;
  Result<std::string> MarshalText() const { return String(); }

 private:
  uint8_t value_;
};

inline constexpr MType JoinRequest{0};
inline constexpr MType JoinAccept{1};
inline constexpr MType UnconfirmedDataUp{2};
inline constexpr MType UnconfirmedDataDown{3};
inline constexpr MType ConfirmedDataUp{4};
inline constexpr MType ConfirmedDataDown{5};
inline constexpr MType RFU{6};
inline constexpr MType Proprietary{7};

// The major version (bits 0-1 of the header byte).
class Major {
 public:
  constexpr Major(uint8_t value = 0) : value_(value) {}
  constexpr operator uint8_t() const { return value_; }

  // "LoRaWANR1" for 0, else "Major(N)".
  std::string String() const;
  Result<std::string> MarshalText() const { return String(); }

 private:
  uint8_t value_;
};

inline constexpr Major LoRaWANR1{0};

// True for the message types that a device sends: JoinRequest,
// UnconfirmedDataUp and ConfirmedDataUp. Everything else, RFU and
// Proprietary included, counts as downlink.
constexpr bool IsUplinkType(MType t) { return t == JoinRequest || t == UnconfirmedDataUp || t == ConfirmedDataUp; }

struct MHDR {
  // Major XOR (MType << 5), kept to 8 bits; no range check.
  uint8_t Byte() const { return static_cast<uint8_t>(Major ^ (MType << 5)); }
  // The one header byte; never fails.
  Result<Bytes> MarshalBinary() const { return Bytes{Byte()}; }
  // Exactly one byte, else "lorawan: 1 byte of data is expected". Bits 2-4
  // are dropped.
  Error UnmarshalBinary(ByteView data);
  void SetByte(uint8_t b) {
    MType = static_cast<uint8_t>(b >> 5);
    Major = static_cast<uint8_t>(b & 0x03);
  }

  lorawan::MType MType;
  lorawan::Major Major;
};

}  // namespace vyn::lorawan
