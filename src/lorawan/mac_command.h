// MAC commands: the command identifier, the command record, the abstract
// command payload and the MAC command table.
//
// Commands travel in the FOpts of a frame header or, with FPort 0, as the
// frame payload. The table says, per direction and identifier, how many
// payload bytes follow and which payload record decodes them; a pair that is
// not in the table carries no payload.
//
//   MACCommand cmd;
//   cmd.UnmarshalBinary(/*uplink=*/false, bytes{0x03, 0x50, 0xFF, 0x00, 0x01});
//   cmd.Payload.As<LinkADRReqPayload>()->DataRate == 5
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lorawan/bytes.h"
#include "lorawan/payload.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

// A MAC command identifier. Valid are 2 to 10 and the proprietary 128 to 255.
class CID {
 public:
  constexpr CID(uint8_t value = 0) : value_(value) {}
  constexpr operator uint8_t() const { return value_; }
  constexpr bool IsValid() const { return (value_ >= 2 && value_ <= 10) || value_ >= 128; }

  // "LinkCheckReq", ..., "DLChannelReq" for 2 to 10, else "CID(N)".
  std::string String() const;
  Result<std::string> MarshalText() const { return String(); }

 private:
  uint8_t value_;
};

// Requests and answers share their identifier.
inline constexpr CID LinkCheckReq{2}, LinkCheckAns{2};
inline constexpr CID LinkADRReq{3}, LinkADRAns{3};
inline constexpr CID DutyCycleReq{4}, DutyCycleAns{4};
inline constexpr CID RXParamSetupReq{5}, RXParamSetupAns{5};
inline constexpr CID DevStatusReq{6}, DevStatusAns{6};
inline constexpr CID NewChannelReq{7}, NewChannelAns{7};
inline constexpr CID RXTimingSetupReq{8}, RXTimingSetupAns{8};
inline constexpr CID TXParamSetupReq{9}, TXParamSetupAns{9};
inline constexpr CID DLChannelReq{10}, DLChannelAns{10};

// The payload of one MAC command. Other parts may implement it for payloads
// that are opaque byte strings of their own.
class MACCommandPayload {
 public:
  virtual ~MACCommandPayload() = default;
  // Appends the payload bytes, or fails with the record's range error.
  [[nodiscard]] virtual Error AppendBinary(Bytes& out) const = 0;
  // Decodes exactly the record's number of bytes (no range checks).
  [[nodiscard]] virtual Error UnmarshalBinary(ByteView data) = 0;
  virtual std::unique_ptr<MACCommandPayload> Clone() const = 0;
  // The JSON object of the payload; null unless the record defines one.
  virtual JSON ToJSON() const;

  Result<Bytes> MarshalBinary() const { return MarshalAppended(*this); }
};

class MACCommand final : public lorawan::Payload {
 public:
  MACCommand() = default;
  explicit MACCommand(lorawan::CID cid, owned::Owned<MACCommandPayload> payload = nullptr)
      : CID(cid), Payload(std::move(payload)) {}

  // The identifier byte and the payload bytes. Fails with "lorawan: invalid
  // CID %x" for an identifier outside 2-10 and 128-255; payload errors pass
  // through. The payload length is not compared with the table.
  Error AppendBinary(Bytes& out) const override;
  // `data` is the identifier and the rest of the command. Fails with
  // "lorawan: at least 1 byte of data is expected", "lorawan: invalid CID
  // %x", the table's error for an unknown pair that has payload bytes, or the
  // payload record's error (the payload object then stays in the command).
  Error UnmarshalBinary(bool uplink, ByteView data) override;
  std::unique_ptr<lorawan::Payload> Clone() const override { return std::make_unique<MACCommand>(*this); }
  std::string_view TypeName() const override { return "*lorawan.MACCommand"; }
  JSON ToJSON() const override;

  lorawan::CID CID;
  owned::Owned<MACCommandPayload> Payload;
};

struct MACPayloadAndSize {
  std::unique_ptr<MACCommandPayload> payload;
  int size = 0;
};

// A new zero-valued payload object for the pair and its size in bytes. Fails
// with "lorawan: payload unknown for uplink=%v and CID=%v" (true/false and
// the identifier's text) for a pair that the table does not hold.
Result<MACPayloadAndSize> GetMACPayloadAndSize(bool uplink, CID cid);

// Splits `data` into commands and appends them to `out`. A command whose
// announced length runs past the end fails with "lorawan: not enough
// remaining bytes" (the commands before it are already appended). A command
// that does not decode is reported on the warning sink and ends the reading
// with success, so one bad option never loses the frame.
Error ReadMACCommands(bool uplink, ByteView data, std::vector<MACCommand>& out);

}  // namespace vyn::lorawan
