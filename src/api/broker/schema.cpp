// The schema file and its registration. Every record's table refers to
// BrokerFile(), so this unit is always linked and the registration below
// always runs at start-up.
#include "api/broker/schema.h"

#include "api/broker/activation.h"
#include "api/broker/status.h"
#include "codec/registry.h"

namespace vyn::broker {

const codec::SchemaFile& BrokerFile() {
  // The broker and handler schemas print their fields in ascending number.
  static const codec::SchemaFile file("broker/broker.proto", "broker", "Broker", codec::TextOrder::kFieldNumber,
                                      BrokerDescriptorSet());
  return file;
}

namespace {
// In the order of the schema's own listing.
const codec::Registration kBroker([] {
  return codec::Registry::Entries{
      &BrokerFile(),
      {},
      {&DownlinkOption::Schema(), &UplinkMessage::Schema(), &DownlinkMessage::Schema(),
       &DeviceActivationResponse::Schema(), &DeduplicatedUplinkMessage::Schema(),
       &DeviceActivationRequest::Schema(), &DeduplicatedDeviceActivationRequest::Schema(),
       &ActivationChallengeRequest::Schema(), &ActivationChallengeResponse::Schema(),
       &SubscribeRequest::Schema(), &StatusRequest::Schema(), &Status::Schema(),
       &ApplicationHandlerRegistration::Schema()}};
});
}  // namespace

}  // namespace vyn::broker
