// The two forms of a traffic message's frame: the decoded `Message` from the
// bytes in `Payload` and back, through the shared frame glue.
#include "api/protocol/frame.h"
#include "api/router/router.h"

namespace vyn::router {

namespace {

// The full frame counter of a LoRaWAN protocol part, or 0.
template <class Protocol>
uint32_t FullFCnt(const Protocol& protocol_part) {
  const auto* lorawan = protocol_part.GetLoRaWAN();
  return lorawan ? lorawan->GetFCnt() : 0;
}

}  // namespace

errors::Error UplinkMessage::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolMetadata.GetLoRaWAN() != nullptr, FullFCnt(ProtocolMetadata));
}
errors::Error UplinkMessage::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DownlinkMessage::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolConfiguration.GetLoRaWAN() != nullptr,
                                  FullFCnt(ProtocolConfiguration));
}
errors::Error DownlinkMessage::MarshalPayload() { return protocol::MarshalFrame(*this); }

errors::Error DeviceActivationRequest::UnmarshalPayload() {
  return protocol::UnmarshalFrame(*this, ProtocolMetadata.GetLoRaWAN() != nullptr);
}
errors::Error DeviceActivationRequest::MarshalPayload() { return protocol::MarshalFrame(*this); }

}  // namespace vyn::router
