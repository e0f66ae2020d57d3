// Field tables of the management messages.
#include "api/broker/status.h"

namespace vyn::broker {

// The {9} is the zero-based position of the message in the schema file, matching its place in the
// registration list in schema.cpp. Inserting a message before it shifts these indices.
const codec::MessageType& SubscribeRequest::Schema() {
  static const codec::MessageType type =
      codec::Builder<SubscribeRequest>(BrokerFile(), "broker.SubscribeRequest", {9}).Build();
  return type;
}

// No fields are declared, so decoding skips whatever well-formed fields arrive and encoding gives
// no bytes.
const codec::MessageType& StatusRequest::Schema() {
  static const codec::MessageType type =
      codec::Builder<StatusRequest>(BrokerFile(), "broker.StatusRequest", {10}).Build();
  return type;
}

const codec::MessageType& Status::Schema() {
  // Built once, on the first call, and then shared, so the address stored by the registry stays
  // valid. The numbers form the wire tags: 11 as a record gives 0x5A, and 21 as a varint gives
  // 0xA8 0x01. Changing one breaks exchange with existing peers.
  static const codec::MessageType type = codec::Builder<Status>(BrokerFile(), "broker.Status", {11})
                                             .Field<&Status::System>(1, "System")
                                             .Field<&Status::Component>(2, "Component")
                                             .Field<&Status::Uplink>(11, "Uplink")
                                             .Field<&Status::UplinkUnique>(12, "UplinkUnique")
                                             .Field<&Status::Downlink>(13, "Downlink")
                                             .Field<&Status::Activations>(14, "Activations")
                                             .Field<&Status::ActivationsUnique>(15, "ActivationsUnique")
                                             .Field<&Status::Deduplication>(16, "Deduplication")
                                             .Field<&Status::ConnectedRouters>(21, "ConnectedRouters")
                                             .Field<&Status::ConnectedHandlers>(22, "ConnectedHandlers")
                                             .Build();
  return type;
}

const codec::MessageType& ApplicationHandlerRegistration::Schema() {
  // The names given here also appear in String() and in wrong-wire-type errors, so renaming one
  // changes texts that the tests compare exactly.
  static const codec::MessageType type =
      codec::Builder<ApplicationHandlerRegistration>(BrokerFile(), "broker.ApplicationHandlerRegistration", {12})
          .Field<&ApplicationHandlerRegistration::AppID>(1, "AppID")
          .Field<&ApplicationHandlerRegistration::HandlerID>(2, "HandlerID")
          .Build();
  return type;
}

}  // namespace vyn::broker
