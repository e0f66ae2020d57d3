// The two forms of a carried frame: raw bytes (Payload) and the decoded
// protocol message (Message), converted on demand through the shared frame
// glue; a failing conversion leaves the record as it was.
#include "api/broker/activation.h"
#include "api/protocol/frame.h"

namespace vyn::broker {
namespace {

// The LoRaWAN transmit settings of a present option, else null.
const protocol::lorawan::TxConfiguration* Configuration(const DownlinkOption* option) {
  return option ? option->ProtocolConfiguration.GetLoRaWAN() : nullptr;
}

}  // namespace

// Passes no counter, so a decoded FCnt holds just the bits that travel in the frame. Without
// LoRaWAN metadata the call succeeds and leaves Message absent, so callers must check Message as
// well as the error.
errors::Error UplinkMessage::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error UplinkMessage::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DownlinkMessage::UnmarshalPayload() {
  // Null both when there is no option and when its configuration is not LoRaWAN, so the two cases
  // take the same path below.
  const protocol::lorawan::TxConfiguration* config = Configuration(DownlinkOption.get());
  // The frame carries 16 bits of the counter and the settings supply the rest: 0x1170 in the frame
  // with FCnt 70000 (0x11170) decodes to 70000, while FCnt 0 leaves 0x1170.
  return protocol::UnmarshalFrame(*this, config != nullptr, config ? config->FCnt : 0);
}
errors::Error DownlinkMessage::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DeviceActivationResponse::UnmarshalPayload() {
  // Here the settings just decide whether to decode; their FCnt is not handed on.
  return protocol::UnmarshalFrame(*this, Configuration(DownlinkOption.get()) != nullptr);
}
errors::Error DeviceActivationResponse::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DeduplicatedUplinkMessage::UnmarshalPayload() {
  const protocol::lorawan::Metadata* metadata = ProtocolMetadata.GetLoRaWAN();
  return protocol::UnmarshalFrame(*this, metadata != nullptr, metadata ? metadata->FCnt : 0);
}
errors::Error DeduplicatedUplinkMessage::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DeviceActivationRequest::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error DeviceActivationRequest::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DeduplicatedDeviceActivationRequest::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error DeduplicatedDeviceActivationRequest::MarshalPayload() { return protocol::MarshalFrame(*this); }

// The flag is fixed to true because no metadata is consulted, so an empty Payload is a decode
// error here and not a silent success.
errors::Error ActivationChallengeRequest::UnmarshalPayload() { return protocol::UnmarshalFrame(*this, true); }
errors::Error ActivationChallengeRequest::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error ActivationChallengeResponse::UnmarshalPayload() { return protocol::UnmarshalFrame(*this, true); }
errors::Error ActivationChallengeResponse::MarshalPayload() { return protocol::MarshalFrame(*this); }

// Safe to repeat: an existing template is reused, so references from earlier calls still point at
// the same record.
DownlinkMessage& DeduplicatedUplinkMessage::InitResponseTemplate() {
  DownlinkMessage& reply = ResponseTemplate ? *ResponseTemplate : ResponseTemplate.emplace();
  // Replaces any earlier Message with an empty one that has no protocol chosen. Payload is not
  // cleared, and MarshalPayload keeps a Payload that already has bytes.
  reply.Message.emplace();
  // An absent EUI leaves the template's value alone, whereas the IDs below are copied even when
  // empty.
  if (AppEUI) reply.AppEUI = *AppEUI;
  if (DevEUI) reply.DevEUI = *DevEUI;
  reply.AppID = AppID;
  reply.DevID = DevID;
  return reply;
}

}  // namespace vyn::broker
