// The checks of the traffic messages: their metadata parts, then the
// decoded frame when there is one.
#include "api/router/router.h"

namespace vyn::router {

namespace {

// A present decoded frame must pass its own checks; its failure becomes
// ("Message", <its text>).
errors::Error validMessage(const codec::Owned<protocol::Message>& message) {
  if (!message) return {};
  if (errors::Error err = message->Validate()) return errors::NewErrInvalidArgument("Message", err.Text());
  return {};
}

}  // namespace

errors::Error UplinkMessage::Validate() const {
  if (errors::Error err = api::NotNilAndValid(GatewayMetadata, "GatewayMetadata")) return err;
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  return validMessage(Message);
}

errors::Error DownlinkMessage::Validate() const {
  if (errors::Error err = api::NotNilAndValid(ProtocolConfiguration, "ProtocolConfiguration")) return err;
  if (errors::Error err = api::NotNilAndValid(GatewayConfiguration, "GatewayConfiguration")) return err;
  return validMessage(Message);
}

errors::Error DeviceActivationRequest::Validate() const {
  if (errors::Error err = api::NotNilAndValid(GatewayMetadata, "GatewayMetadata")) return err;
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  return validMessage(Message);
}

}  // namespace vyn::router
