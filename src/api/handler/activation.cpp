// Field tables and checks of the activation and status records.
#include "api/handler/activation.h"

#include "api/handler/handler.h"

namespace vyn::handler {

// The table is built on the first call and shared afterwards; the language makes that first call
// thread-safe. The numbers are those on the wire: 11 gives the tag 5A and 23 gives BA 01, which
// the golden test looks for.
const codec::MessageType& DeviceActivationResponse::Schema() {
  static const codec::MessageType type =
      codec::Builder<DeviceActivationResponse>(HandlerFile(), "handler.DeviceActivationResponse", {0})
          .Field<&DeviceActivationResponse::Payload>(1, "Payload")
          .Field<&DeviceActivationResponse::Message>(2, "Message")
          .Field<&DeviceActivationResponse::DownlinkOption>(11, "DownlinkOption")
          .Field<&DeviceActivationResponse::ActivationMetadata>(23, "ActivationMetadata")
          .Field<&DeviceActivationResponse::Trace>(31, "Trace")
          .Build();
  return type;
}

// With no fields in the table, the record encodes to zero bytes.
const codec::MessageType& StatusRequest::Schema() {
  static const codec::MessageType type =
      codec::Builder<StatusRequest>(HandlerFile(), "handler.StatusRequest", {1}).Build();
  return type;
}

// System and Component are held by value, so an empty status still encodes as 0A 00 12 00; the
// three rates appear only when set.
const codec::MessageType& Status::Schema() {
  static const codec::MessageType type = codec::Builder<Status>(HandlerFile(), "handler.Status", {2})
                                             .Field<&Status::System>(1, "System")
                                             .Field<&Status::Component>(2, "Component")
                                             .Field<&Status::Uplink>(11, "Uplink")
                                             .Field<&Status::Downlink>(12, "Downlink")
                                             .Field<&Status::Activations>(13, "Activations")
                                             .Build();
  return type;
}

// Stops at the first failure, so a bad downlink option hides a bad message. An absent message
// passes, and the payload and trace are not checked.
errors::Error DeviceActivationResponse::Validate() const {
  if (errors::Error err = api::NotNilAndValid(DownlinkOption, "DownlinkOption")) return err;
  if (errors::Error err = api::NotNilAndValid(ActivationMetadata, "ActivationMetadata")) return err;
  if (Message) {
    // Only the text of the inner error is carried on, as the reason given for "Message".
    if (errors::Error err = Message->Validate()) return errors::NewErrInvalidArgument("Message", err.Text());
  }
  return {};
}

}  // namespace vyn::handler
