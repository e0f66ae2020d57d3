// The downlink settings byte shared by the join-accept and the RX2 setup
// command: RX1DROffset in bits 4-6, RX2DataRate in bits 0-3.
#pragma once

#include <cstdint>

#include "lorawan/bytes.h"
#include "lorawan/payload.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

struct DLSettings {
  // Appends the byte; fails with "lorawan: max value of RX2DataRate is 15",
  // then "lorawan: max value of RX1DROffset is 7".
  Error AppendBinary(Bytes& out) const;
  Result<Bytes> MarshalBinary() const;
  // Exactly 1 byte, else "lorawan: 1 byte of data is expected"; bit 7 is
  // ignored.
  Error UnmarshalBinary(ByteView data);
  void SetByte(uint8_t b) {
    RX2DataRate = b & 0x0F;
    RX1DROffset = (b >> 4) & 0x07;
  }
  JSON ToJSON() const;

  uint8_t RX2DataRate = 0;
  uint8_t RX1DROffset = 0;
};

}  // namespace vyn::lorawan
