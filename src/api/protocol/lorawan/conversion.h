// Conversion between the LoRaWAN messages and the frame codec's records
// (`::vyn::lorawan`), which hold the same frame in its binary layout. The
// operations on a `Message` (PHYPayload, SetMIC, EncryptFRMPayload...) are
// declared with the record in lorawan.h; this file adds the functions from
// the frame side.
//
//   ::vyn::lorawan::PHYPayload frame;
//   if (errors::Error err = frame.UnmarshalBinary(bytes)) return err;
//   Message m = MessageFromPHYPayload(frame);
//   m.GetMACPayload()->FRMPayload ...
//
// Conversions never fail: a frame payload of an unexpected kind gives an
// empty or zero part. Identifiers and keys keep their stored byte order on
// both sides (the frame codec reverses them on the air). Unlike the frame
// codec, which keeps 8 bits, the message fields are 32 bits wide; towards
// the frame only their low 8 bits are kept.
#pragma once

#include "api/protocol/lorawan/lorawan.h"
#include "lorawan/mac_command.h"
#include "lorawan/payload.h"
#include "lorawan/phy_payload.h"

namespace vyn::protocol::lorawan {

// The message of a frame: MType, Major and the 4 MIC bytes copied; by
// MType a join-request, join-accept or MAC payload member (set even when
// the frame's payload is of another kind, then holding an empty record);
// MTypes 6 and 7 give no member.
Message MessageFromPHYPayload(const ::vyn::lorawan::PHYPayload& phy);

// A frame MACPayload's fields; FRMPayload only when the frame's list holds
// exactly one DataPayload. Any other payload (or none) gives an empty one.
MACPayload MACPayloadFromPayload(const ::vyn::lorawan::Payload* payload);
// A frame JoinRequestPayload's fields, else zeros.
JoinRequestPayload JoinRequestPayloadFromPayload(const ::vyn::lorawan::Payload* payload);
// A DataPayload gives `Encrypted`, and the same bytes read as a clear
// join-accept fill the other fields (12 or 28 bytes; other lengths leave
// them zero); a frame JoinAcceptPayload gives its fields; anything else an
// empty record.
JoinAcceptPayload JoinAcceptPayloadFromPayload(const ::vyn::lorawan::Payload* payload);
// The message command of a frame command: its CID and the payload object's
// bytes (empty without payload object or when its encoding fails).
MACCommand MACCommandFromMACCommand(const ::vyn::lorawan::MACCommand& command);

// A MAC command payload that is an opaque byte string: it carries a
// message command's raw bytes into the frame codec unchanged.
class OpaqueMACCommandPayload final : public ::vyn::lorawan::MACCommandPayload {
 public:
  explicit OpaqueMACCommandPayload(Bytes bytes = {}) : bytes_(std::move(bytes)) {}
  // Appends the bytes; never fails.
  errors::Error AppendBinary(Bytes& out) const override {
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return {};
  }
  // Keeps the bytes; never fails.
  errors::Error UnmarshalBinary(std::span<const uint8_t> data) override {
    bytes_.assign(data.begin(), data.end());
    return {};
  }
  std::unique_ptr<::vyn::lorawan::MACCommandPayload> Clone() const override {
    return std::make_unique<OpaqueMACCommandPayload>(*this);
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace vyn::protocol::lorawan
