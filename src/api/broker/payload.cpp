// The two forms of a carried frame: raw bytes (Payload) and the decoded
// protocol message (Message). Each record converts on demand; a failing
// conversion leaves the record as it was.
#include "api/broker/activation.h"
#include "api/protocol/lorawan/conversion.h"
#include "lorawan/phy_payload.h"

namespace vyn::broker {
namespace {

// The frame decoded and wrapped as a LoRaWAN protocol message.
Result<protocol::Message> msgFromPayload(const std::vector<uint8_t>& payload) {
  ::vyn::lorawan::PHYPayload frame;
  if (errors::Error err = frame.UnmarshalBinary(payload)) return err;
  protocol::Message m;
  m.InitLoRaWAN() = protocol::lorawan::MessageFromPHYPayload(frame);
  return m;
}

// The frame of a message that holds LoRaWAN data.
Result<std::vector<uint8_t>> payloadFromMsg(const protocol::Message* m) {
  const protocol::lorawan::Message* lorawan = protocol::GetLoRaWAN(m);
  if (!lorawan) return errors::New("No LoRaWAN message to marshal");
  return lorawan->PHYPayload().MarshalBinary();
}

// Decodes Payload into an absent Message when `decode` holds. A data frame
// carries only the low 16 bits of its counter, so a non-zero `counter` (the
// full one from the metadata) replaces the decoded one.
template <class R>
errors::Error UnmarshalInto(R& r, bool decode, uint32_t counter = 0) {
  if (r.Message || !decode) return {};
  Result<protocol::Message> m = msgFromPayload(r.Payload);
  if (!m.ok()) return m.error();
  r.Message = std::move(*m);
  if (counter != 0) {
    if (protocol::lorawan::MACPayload* mac = r.Message->GetLoRaWAN()->GetMACPayload()) mac->FHDR.FCnt = counter;
  }
  return {};
}

// Encodes a present Message into an empty Payload.
template <class R>
errors::Error MarshalInto(R& r) {
  if (!r.Payload.empty() || !r.Message) return {};
  Result<std::vector<uint8_t>> payload = payloadFromMsg(r.Message.get());
  if (!payload.ok()) return payload.error();
  r.Payload = std::move(*payload);
  return {};
}

// The LoRaWAN transmit settings of a present option, else null.
const protocol::lorawan::TxConfiguration* Configuration(const DownlinkOption* option) {
  return option ? option->ProtocolConfiguration.GetLoRaWAN() : nullptr;
}

}  // namespace

errors::Error UplinkMessage::UnmarshalPayload() {
  return UnmarshalInto(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error UplinkMessage::MarshalPayload() { return MarshalInto(*this); }

errors::Error DownlinkMessage::UnmarshalPayload() {
  const protocol::lorawan::TxConfiguration* config = Configuration(DownlinkOption.get());
  return UnmarshalInto(*this, config != nullptr, config ? config->FCnt : 0);
}
errors::Error DownlinkMessage::MarshalPayload() { return MarshalInto(*this); }

errors::Error DeviceActivationResponse::UnmarshalPayload() {
  return UnmarshalInto(*this, Configuration(DownlinkOption.get()) != nullptr);
}
errors::Error DeviceActivationResponse::MarshalPayload() { return MarshalInto(*this); }

errors::Error DeduplicatedUplinkMessage::UnmarshalPayload() {
  const protocol::lorawan::Metadata* metadata = ProtocolMetadata.GetLoRaWAN();
  return UnmarshalInto(*this, metadata != nullptr, metadata ? metadata->FCnt : 0);
}
errors::Error DeduplicatedUplinkMessage::MarshalPayload() { return MarshalInto(*this); }

errors::Error DeviceActivationRequest::UnmarshalPayload() {
  return UnmarshalInto(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error DeviceActivationRequest::MarshalPayload() { return MarshalInto(*this); }

errors::Error DeduplicatedDeviceActivationRequest::UnmarshalPayload() {
  return UnmarshalInto(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error DeduplicatedDeviceActivationRequest::MarshalPayload() { return MarshalInto(*this); }

errors::Error ActivationChallengeRequest::UnmarshalPayload() { return UnmarshalInto(*this, true); }
errors::Error ActivationChallengeRequest::MarshalPayload() { return MarshalInto(*this); }

errors::Error ActivationChallengeResponse::UnmarshalPayload() { return UnmarshalInto(*this, true); }
errors::Error ActivationChallengeResponse::MarshalPayload() { return MarshalInto(*this); }

DownlinkMessage& DeduplicatedUplinkMessage::InitResponseTemplate() {
  DownlinkMessage& reply = ResponseTemplate ? *ResponseTemplate : ResponseTemplate.emplace();
  reply.Message.emplace();
  if (AppEUI) reply.AppEUI = *AppEUI;
  if (DevEUI) reply.DevEUI = *DevEUI;
  reply.AppID = AppID;
  reply.DevID = DevID;
  return reply;
}

}  // namespace vyn::broker
