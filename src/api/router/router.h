// The traffic messages of router.proto: what a gateway exchanges with a
// Router. `UplinkMessage` is one frame a gateway received, `DownlinkMessage`
// one frame it is to transmit, `DeviceActivationRequest` a join request it
// received; `SubscribeRequest` asks for downlinks and
// `DeviceActivationResponse` answers an activation. The status messages of
// the same schema are in status.h.
//
// Every record has the codec's operations (Size, Marshal, Unmarshal, Equal,
// String, Reset, Descriptor) from `codec::Message`. The metadata parts and
// the EUIs are held by value and always written, so an empty uplink still
// encodes to 5A 00 62 00.
//
// A traffic message carries its frame twice: `Payload` holds the bytes as
// sent on air, `Message` the same frame decoded. `UnmarshalPayload` fills
// the decoded form from the bytes (restoring the full frame counter from the
// metadata), `MarshalPayload` the bytes from the decoded form (payload.cpp);
// `Validate` checks the metadata parts and the decoded frame
// (validation.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "api/gateway/gateway.h"
#include "api/protocol/protocol.h"
#include "api/trace/trace.h"
#include "api/validation.h"
#include "codec/fields.h"
#include "core/types/identifiers.h"

namespace vyn::router {

using Bytes = std::vector<uint8_t>;

// The schema file router.proto and its error values, made once; the
// decoders of all nine messages return these very values, so callers may
// compare them by identity.
const codec::SchemaFile& RouterFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthRouter() { return RouterFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowRouter() { return RouterFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupRouter() { return RouterFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from router.proto at build time.
std::span<const uint8_t> RouterDescriptorSet();

struct SubscribeRequest : codec::Record<SubscribeRequest> {
  static const codec::MessageType& Schema();
};

struct UplinkMessage : codec::Record<UplinkMessage>, api::Validator {
  Bytes Payload;  // the frame as sent on air
  codec::Owned<protocol::Message> Message;  // the same frame, decoded
  protocol::RxMetadata ProtocolMetadata;
  gateway::RxMetadata GatewayMetadata;
  codec::Owned<trace::Trace> Trace;

  const Bytes& GetPayload() const { return Payload; }
  const protocol::Message* GetMessage() const { return Message.get(); }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  gateway::RxMetadata GetGatewayMetadata() const { return GatewayMetadata; }
  const trace::Trace* GetTrace() const { return Trace.get(); }

  // Fills Message from Payload when Message is absent and the protocol
  // metadata has a LoRaWAN member; a non-zero metadata FCnt then replaces
  // the 16-bit counter of a data frame. Fails with the frame codec's error
  // ("lorawan: at least 5 bytes needed to decode PHYPayload"), leaving the
  // message unchanged.
  errors::Error UnmarshalPayload();
  // Fills Payload from Message when Payload is empty and Message present.
  // Fails with "No LoRaWAN message to marshal" or the frame codec's error,
  // leaving Payload empty.
  errors::Error MarshalPayload();
  // The gateway metadata ("Invalid GatewayMetadata: ..."), the protocol
  // metadata ("Invalid ProtocolMetadata: ..."), then a present Message
  // ("Message not valid: ...").
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct DownlinkMessage : codec::Record<DownlinkMessage>, api::Validator {
  Bytes Payload;  // the frame to send
  codec::Owned<protocol::Message> Message;
  protocol::TxConfiguration ProtocolConfiguration;
  gateway::TxConfiguration GatewayConfiguration;
  codec::Owned<trace::Trace> Trace;

  const Bytes& GetPayload() const { return Payload; }
  const protocol::Message* GetMessage() const { return Message.get(); }
  protocol::TxConfiguration GetProtocolConfiguration() const { return ProtocolConfiguration; }
  gateway::TxConfiguration GetGatewayConfiguration() const { return GatewayConfiguration; }
  const trace::Trace* GetTrace() const { return Trace.get(); }

  // As for UplinkMessage, with the protocol configuration in place of the
  // protocol metadata.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  // The protocol configuration, the gateway configuration, then a present
  // Message.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct DeviceActivationRequest : codec::Record<DeviceActivationRequest>, api::Validator {
  Bytes Payload;  // the join-request frame
  codec::Owned<protocol::Message> Message;
  types::DevEUI DevEUI;
  types::AppEUI AppEUI;
  protocol::RxMetadata ProtocolMetadata;
  gateway::RxMetadata GatewayMetadata;
  codec::Owned<protocol::ActivationMetadata> ActivationMetadata;
  codec::Owned<trace::Trace> Trace;

  const Bytes& GetPayload() const { return Payload; }
  const protocol::Message* GetMessage() const { return Message.get(); }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::AppEUI GetAppEUI() const { return AppEUI; }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  gateway::RxMetadata GetGatewayMetadata() const { return GatewayMetadata; }
  const protocol::ActivationMetadata* GetActivationMetadata() const { return ActivationMetadata.get(); }
  const trace::Trace* GetTrace() const { return Trace.get(); }

  // As for UplinkMessage, without the frame-counter step.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  // As for UplinkMessage; the EUIs, activation metadata, trace and payload
  // are not checked.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct DeviceActivationResponse : codec::Record<DeviceActivationResponse> {
  static const codec::MessageType& Schema();
};

}  // namespace vyn::router
