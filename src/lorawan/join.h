// The join payloads: the device's join-request and the network's join-accept
// (in its plain form; Security turns the encrypted DataPayload of a received
// join-accept into this form and back).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "lorawan/dl_settings.h"
#include "lorawan/identifiers.h"
#include "lorawan/payload.h"

namespace vyn::lorawan {

// Five extra channel frequencies in Hz.
struct CFList : std::array<uint32_t, 5> {
  // 16 bytes: each frequency's hundredth in 3 bytes least significant first,
  // then a zero byte. Per frequency, fails with "lorawan: frequency must be a
  // multiple of 100", then "lorawan: max value of frequency is 2^24-1".
  Error AppendBinary(Bytes& out) const;
  Result<Bytes> MarshalBinary() const;
  // Exactly 16 bytes, else "lorawan: 16 bytes of data are expected".
  Error UnmarshalBinary(ByteView data);
};

class JoinRequestPayload final : public lorawan::Payload {
 public:
  // 18 bytes: AppEUI, DevEUI and DevNonce, each in air order. Never fails.
  Error AppendBinary(Bytes& out) const override;
  // Exactly 18 bytes, else "lorawan: 18 bytes of data are expected".
  Error UnmarshalBinary(bool uplink, ByteView data) override;
  std::unique_ptr<lorawan::Payload> Clone() const override { return std::make_unique<JoinRequestPayload>(*this); }
  std::string_view TypeName() const override { return "*lorawan.JoinRequestPayload"; }
  JSON ToJSON() const override;

  EUI64 AppEUI;
  EUI64 DevEUI;
  lorawan::DevNonce DevNonce;
};

class JoinAcceptPayload final : public lorawan::Payload {
 public:
  // 12 bytes, or 28 with a CFList. Fails with "lorawan: the max value of
  // RXDelay is 15" first; DLSettings and CFList errors pass through.
  Error AppendBinary(Bytes& out) const override;
  // Exactly 12 or 28 bytes, else "lorawan: 12 or 28 bytes of data are
  // expected (28 bytes if CFList is present)". RXDelay keeps the whole byte.
  Error UnmarshalBinary(bool uplink, ByteView data) override;
  std::unique_ptr<lorawan::Payload> Clone() const override { return std::make_unique<JoinAcceptPayload>(*this); }
  std::string_view TypeName() const override { return "*lorawan.JoinAcceptPayload"; }
  JSON ToJSON() const override;

  lorawan::AppNonce AppNonce;
  lorawan::NetID NetID;
  lorawan::DevAddr DevAddr;
  lorawan::DLSettings DLSettings;
  uint8_t RXDelay = 0;
  std::optional<lorawan::CFList> CFList;
};

}  // namespace vyn::lorawan
