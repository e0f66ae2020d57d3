// The two forms of a traffic message's frame: the decoded `Message` from the
// bytes in `Payload` and back, through the frame codec.
#include "api/protocol/lorawan/conversion.h"
#include "api/router/router.h"

namespace vyn::router {

namespace {

namespace pl = ::vyn::protocol::lorawan;

// The frame's message, or the frame codec's error unchanged.
Result<protocol::Message> msgFromPayload(const Bytes& bytes) {
  ::vyn::lorawan::PHYPayload frame;
  if (errors::Error err = frame.UnmarshalBinary(bytes)) return err;
  protocol::Message msg;
  msg.InitLoRaWAN() = pl::MessageFromPHYPayload(frame);
  return msg;
}

// The frame bytes of a LoRaWAN message, or the frame codec's error.
Result<Bytes> payloadFromMsg(const protocol::Message* msg) {
  const pl::Message* lorawan = protocol::GetLoRaWAN(msg);
  if (!lorawan) return errors::New("No LoRaWAN message to marshal");
  return lorawan->PHYPayload().MarshalBinary();
}

// Fills `message` from `payload` when the message is absent and the
// protocol part names LoRaWAN. With `withFCnt`, the protocol part's full
// frame counter, when not zero, replaces the 16 bits a data frame carries.
template <class T, class Protocol>
errors::Error unmarshalPayload(T& m, const Protocol& protocolPart, bool withFCnt) {
  if (m.Message) return {};
  const auto* lorawan = protocolPart.GetLoRaWAN();
  if (!lorawan) return {};
  Result<protocol::Message> msg = msgFromPayload(m.Payload);
  if (!msg.ok()) return msg.error();
  m.Message = *std::move(msg);
  if (withFCnt && lorawan->GetFCnt() != 0) {
    if (pl::MACPayload* mac = m.Message->GetLoRaWAN()->GetMACPayload()) mac->FHDR.FCnt = lorawan->GetFCnt();
  }
  return {};
}

// Fills `payload` from a present `message` when the payload is empty.
template <class T>
errors::Error marshalPayload(T& m) {
  if (!m.Payload.empty() || !m.Message) return {};
  Result<Bytes> bytes = payloadFromMsg(m.Message.get());
  if (!bytes.ok()) return bytes.error();
  m.Payload = *std::move(bytes);
  return {};
}

}  // namespace

errors::Error UplinkMessage::UnmarshalPayload() { return unmarshalPayload(*this, ProtocolMetadata, true); }
errors::Error UplinkMessage::MarshalPayload() { return marshalPayload(*this); }

errors::Error DownlinkMessage::UnmarshalPayload() { return unmarshalPayload(*this, ProtocolConfiguration, true); }
errors::Error DownlinkMessage::MarshalPayload() { return marshalPayload(*this); }

errors::Error DeviceActivationRequest::UnmarshalPayload() {
  return unmarshalPayload(*this, ProtocolMetadata, false);
}
errors::Error DeviceActivationRequest::MarshalPayload() { return marshalPayload(*this); }

}  // namespace vyn::router
