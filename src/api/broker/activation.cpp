// Field tables of the deduplicated, activation and challenge records.
#include "api/broker/activation.h"

namespace vyn::broker {

// The table is a function-local static: the first call builds it, later calls return the same
// object, and the language makes that first build safe between threads.
const codec::MessageType& DeviceActivationResponse::Schema() {
  using M = DeviceActivationResponse;
  // The {3} is the message's zero-based position in the proto file. The registration test compares
  // it with protoc's, so it must change if the messages are reordered.
  static const codec::MessageType type = codec::Builder<M>(BrokerFile(), "broker.DeviceActivationResponse", {3})
                                             .Field<&M::Payload>(1, "Payload")
                                             .Field<&M::Message>(2, "Message")
                                             .Field<&M::DownlinkOption>(11, "DownlinkOption")
                                             .Field<&M::Trace>(21, "Trace")
                                             .Build();
  return type;
}

const codec::MessageType& DeduplicatedUplinkMessage::Schema() {
  using M = DeduplicatedUplinkMessage;
  // The numbers passed to Field are the wire format: field 21 of wire type 2 has the tag 21 * 8 +
  // 2 = 170, written AA 01. The pointer_elements option shows in the text form, where the list
  // prints as []*RxMetadata with an & before each element.
  static const codec::MessageType type =
      codec::Builder<M>(BrokerFile(), "broker.DeduplicatedUplinkMessage", {4})
          .Field<&M::Payload>(1, "Payload")
          .Field<&M::Message>(2, "Message")
          .Field<&M::DevEUI>(11, "DevEUI")
          .Field<&M::AppEUI>(12, "AppEUI")
          .Field<&M::AppID>(13, "AppID")
          .Field<&M::DevID>(14, "DevID")
          .Field<&M::ProtocolMetadata>(21, "ProtocolMetadata")
          .Field<&M::GatewayMetadata>(22, "GatewayMetadata", {.pointer_elements = true})
          .Field<&M::ServerTime>(23, "ServerTime")
          .Field<&M::ResponseTemplate>(31, "ResponseTemplate")
          .Field<&M::Trace>(41, "Trace")
          .Build();
  return type;
}

const codec::MessageType& DeviceActivationRequest::Schema() {
  using M = DeviceActivationRequest;
  // GatewayMetadata is a single record here, not a list, so an empty request still writes it as B2
  // 01 00, where an empty list writes nothing.
  static const codec::MessageType type =
      codec::Builder<M>(BrokerFile(), "broker.DeviceActivationRequest", {5})
          .Field<&M::Payload>(1, "Payload")
          .Field<&M::Message>(2, "Message")
          .Field<&M::DevEUI>(11, "DevEUI")
          .Field<&M::AppEUI>(12, "AppEUI")
          .Field<&M::ProtocolMetadata>(21, "ProtocolMetadata")
          .Field<&M::GatewayMetadata>(22, "GatewayMetadata")
          .Field<&M::ActivationMetadata>(23, "ActivationMetadata")
          .Field<&M::DownlinkOptions>(31, "DownlinkOptions", {.pointer_elements = true})
          .Field<&M::Trace>(41, "Trace")
          .Build();
  return type;
}

const codec::MessageType& DeduplicatedDeviceActivationRequest::Schema() {
  using M = DeduplicatedDeviceActivationRequest;
  // ServerTime is field 24 here because 23 holds the activation metadata, whereas
  // DeduplicatedUplinkMessage uses 23 for ServerTime. A server time of 1 is therefore C0 01 01 in
  // this record and would be B8 01 01 in that one.
  static const codec::MessageType type =
      codec::Builder<M>(BrokerFile(), "broker.DeduplicatedDeviceActivationRequest", {6})
          .Field<&M::Payload>(1, "Payload")
          .Field<&M::Message>(2, "Message")
          .Field<&M::DevEUI>(11, "DevEUI")
          .Field<&M::AppEUI>(12, "AppEUI")
          .Field<&M::AppID>(13, "AppID")
          .Field<&M::DevID>(14, "DevID")
          .Field<&M::ProtocolMetadata>(21, "ProtocolMetadata")
          .Field<&M::GatewayMetadata>(22, "GatewayMetadata", {.pointer_elements = true})
          .Field<&M::ActivationMetadata>(23, "ActivationMetadata")
          .Field<&M::ServerTime>(24, "ServerTime")
          .Field<&M::ResponseTemplate>(31, "ResponseTemplate")
          .Field<&M::Trace>(41, "Trace")
          .Build();
  return type;
}

const codec::MessageType& ActivationChallengeRequest::Schema() {
  using M = ActivationChallengeRequest;
  // Both EUIs are plain members, not optionals, so an empty request still writes each of them as
  // eight zero bytes.
  static const codec::MessageType type =
      codec::Builder<M>(BrokerFile(), "broker.ActivationChallengeRequest", {7})
          .Field<&M::Payload>(1, "Payload")
          .Field<&M::Message>(2, "Message")
          .Field<&M::DevEUI>(11, "DevEUI")
          .Field<&M::AppEUI>(12, "AppEUI")
          .Field<&M::AppID>(13, "AppID")
          .Field<&M::DevID>(14, "DevID")
          .Build();
  return type;
}

const codec::MessageType& ActivationChallengeResponse::Schema() {
  using M = ActivationChallengeResponse;
  // An empty response takes no bytes at all, but a Message that is present and empty is written as
  // 12 00.
  static const codec::MessageType type =
      codec::Builder<M>(BrokerFile(), "broker.ActivationChallengeResponse", {8})
          .Field<&M::Payload>(1, "Payload")
          .Field<&M::Message>(2, "Message")
          .Build();
  return type;
}

}  // namespace vyn::broker
