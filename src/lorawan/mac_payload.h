// The data-frame payload: frame control, frame header and `MACPayload`.
//
//   MACPayload p;          // header, then FPort and FRMPayload when present
//   p.FHDR.DevAddr = ...;  p.FHDR.FCnt = 2;
//   p.FPort = 1;
//   p.FRMPayload.emplace_back(std::make_unique<DataPayload>(bytes));
//
// `FCnt` holds the full 32-bit counter, of which only the low 16 bits travel;
// a decoded header has the upper 16 bits zero.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lorawan/identifiers.h"
#include "lorawan/mac_command.h"
#include "lorawan/payload.h"

namespace vyn::lorawan {

class FCtrl {
 public:
  // ADR 0x80, ADRACKReq 0x40, ACK 0x20, FPending 0x10, the options length in
  // bits 0-3; fails with "lorawan: max value of FOptsLen is 15".
  Result<Bytes> MarshalBinary() const;
  // Exactly 1 byte, else "lorawan: 1 byte of data is expected".
  Error UnmarshalBinary(ByteView data);
  // The options length read from the last decoded byte.
  uint8_t FOptsLen() const { return fopts_len_; }
  JSON ToJSON() const;

  bool ADR = false;
  bool ADRACKReq = false;
  bool ACK = false;
  bool FPending = false;

 private:
  friend struct FHDR;
  friend class MACPayload;
  uint8_t Byte() const;
  void SetByte(uint8_t b);

  uint8_t fopts_len_ = 0;
};

struct FHDR {
  // DevAddr (air order), FCtrl with the options' length, the low 16 bits of
  // FCnt and the encoded options: 7 to 22 bytes. Command errors pass through;
  // more than 15 option bytes fail with "lorawan: max number of FOpts bytes is
  // 15". The header itself is not changed.
  Error AppendBinary(Bytes& out) const;
  Result<Bytes> MarshalBinary() const;
  // `data` is exactly the header (7 bytes plus the options). Fails with
  // "lorawan: at least 7 bytes are expected" or "lorawan: not enough
  // remaining bytes"; an option that does not decode is reported on the
  // warning sink and ends the options. Decoded options are appended to FOpts.
  Error UnmarshalBinary(bool uplink, ByteView data);
  JSON ToJSON() const;

  lorawan::DevAddr DevAddr;
  lorawan::FCtrl FCtrl;
  uint32_t FCnt = 0;
  std::vector<MACCommand> FOpts;
};

// The FRMPayload items of a data frame.
using PayloadList = std::vector<owned::Owned<Payload>, BlockAllocator<owned::Owned<Payload>>>;

class MACPayload final : public lorawan::Payload {
 public:
  // The header, then (when FPort is present) the FPort byte and the
  // FRMPayload items. Fails with "lorawan: FPort must be set when FRMPayload
  // is not empty", "lorawan: FPort must not be 0 when FOpts are set",
  // "lorawan: a MAC command is only allowed when FPort=0" or an item's error.
  Error AppendBinary(Bytes& out) const override;
  // `data` is the frame without MHDR and MIC. Fails with "lorawan: at least 7
  // bytes needed to decode FHDR", "lorawan: not enough bytes to decode FHDR",
  // the header's errors, or "lorawan: FPort must not be 0 when FOpts are set"
  // when payload bytes follow. The payload bytes are copied.
  Error UnmarshalBinary(bool uplink, ByteView data) override;
  std::unique_ptr<lorawan::Payload> Clone() const override { return std::make_unique<MACPayload>(*this); }
  std::string_view TypeName() const override { return "*lorawan.MACPayload"; }
  JSON ToJSON() const override;

  lorawan::FHDR FHDR;
  std::optional<uint8_t> FPort;
  PayloadList FRMPayload;

 private:
  friend class PHYPayload;

  // The FRMPayload items concatenated (the bytes that the payload cipher
  // covers), appended to `out`.
  Error AppendPayload(Bytes& out) const;
  Result<Bytes> MarshalPayload() const;
  // The encoding of the usual data frame, without FOpts and with at most one
  // item, a DataPayload, written to the start of `out`: its length, or 0 when
  // the payload has another shape or does not fit, for AppendBinary to
  // encode or refuse. The two give the same bytes.
  size_t WriteUsual(std::span<uint8_t> out) const;
  // Replaces a port-0 DataPayload by the MAC commands it holds. Fails with
  // "lorawan: FPort must be 0 when calling decodeFRMPayloadToMACCommands",
  // "lorawan: exactly 1 Payload was expected in FRMPayload", "lorawan:
  // expected *DataPayload, got %T" or "lorawan: not enough remaining bytes"
  // (the commands before it are kept).
  Error DecodeFRMPayloadToMACCommands(bool uplink);
};

}  // namespace vyn::lorawan
