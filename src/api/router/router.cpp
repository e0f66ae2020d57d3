// Field tables of the traffic messages and the registration of router.proto.
#include "api/router/router.h"

#include "api/router/status.h"
#include "codec/registry.h"

namespace vyn::router {

using codec::Builder;
using codec::MessageType;

// The function-local static is built on the first call, with thread-safe initialization, so the
// schema tables and the registration below can use it whatever the order of static initialization
// across source files.
const codec::SchemaFile& RouterFile() {
  static const codec::SchemaFile file("router/router.proto", "router", "Router", codec::TextOrder::kFieldNumber,
                                      RouterDescriptorSet());
  return file;
}

// The number in braces is the message's position in router.proto, counted from 0. It must stay in
// step with the descriptor set and with the registration list below. With no fields in the table,
// whatever arrives is skipped as unknown.
const MessageType& SubscribeRequest::Schema() {
  static const MessageType type = Builder<SubscribeRequest>(RouterFile(), "router.SubscribeRequest", {0}).Build();
  return type;
}

// The number is the field's identity on the wire and the string is the name used in text output
// and decoding errors. Changing a number breaks peers: field 11 as a length-delimited part has the
// tag 11 * 8 + 2 = 0x5A, field 12 has 0x62.
const MessageType& UplinkMessage::Schema() {
  static const MessageType type = Builder<UplinkMessage>(RouterFile(), "router.UplinkMessage", {1})
                                      .Field<&UplinkMessage::Payload>(1, "Payload")
                                      .Field<&UplinkMessage::Message>(2, "Message")
                                      .Field<&UplinkMessage::ProtocolMetadata>(11, "ProtocolMetadata")
                                      .Field<&UplinkMessage::GatewayMetadata>(12, "GatewayMetadata")
                                      .Field<&UplinkMessage::Trace>(21, "Trace")
                                      .Build();
  return type;
}

// The numbers match those of UplinkMessage, so an empty downlink encodes to the same bytes as an
// empty uplink. The bytes alone do not tell which type they hold; the reader has to know.
const MessageType& DownlinkMessage::Schema() {
  static const MessageType type = Builder<DownlinkMessage>(RouterFile(), "router.DownlinkMessage", {2})
                                      .Field<&DownlinkMessage::Payload>(1, "Payload")
                                      .Field<&DownlinkMessage::Message>(2, "Message")
                                      .Field<&DownlinkMessage::ProtocolConfiguration>(11, "ProtocolConfiguration")
                                      .Field<&DownlinkMessage::GatewayConfiguration>(12, "GatewayConfiguration")
                                      .Field<&DownlinkMessage::Trace>(21, "Trace")
                                      .Build();
  return type;
}

// Fields 11 and 12 are the EUIs here, which moves the metadata to 21 and 22 and the trace to 31.
// Tags from field 16 upwards take two bytes: field 21 is 21 * 8 + 2 = 170, written AA 01.
const MessageType& DeviceActivationRequest::Schema() {
  using R = DeviceActivationRequest;
  static const MessageType type = Builder<R>(RouterFile(), "router.DeviceActivationRequest", {3})
                                      .Field<&R::Payload>(1, "Payload")
                                      .Field<&R::Message>(2, "Message")
                                      .Field<&R::DevEUI>(11, "DevEUI")
                                      .Field<&R::AppEUI>(12, "AppEUI")
                                      .Field<&R::ProtocolMetadata>(21, "ProtocolMetadata")
                                      .Field<&R::GatewayMetadata>(22, "GatewayMetadata")
                                      .Field<&R::ActivationMetadata>(23, "ActivationMetadata")
                                      .Field<&R::Trace>(31, "Trace")
                                      .Build();
  return type;
}

const MessageType& DeviceActivationResponse::Schema() {
  static const MessageType type =
      Builder<DeviceActivationResponse>(RouterFile(), "router.DeviceActivationResponse", {4}).Build();
  return type;
}

namespace {
// The nine messages in the order of the schema.
const codec::Registration kRouter([] {
  // The position in this list equals the index given to each table, 0 to 4 for the traffic
  // messages and 5 to 8 for the status messages. A new message needs the same place in both.
  return codec::Registry::Entries{
      &RouterFile(),
      {},
      {&SubscribeRequest::Schema(), &UplinkMessage::Schema(), &DownlinkMessage::Schema(),
       &DeviceActivationRequest::Schema(), &DeviceActivationResponse::Schema(),
       &GatewayStatusRequest::Schema(), &GatewayStatusResponse::Schema(), &StatusRequest::Schema(),
       &Status::Schema()}};
});
}  // namespace

}  // namespace vyn::router
