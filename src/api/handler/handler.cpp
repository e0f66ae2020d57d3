// Field tables of the application and device records, and the schema file
// handler.proto with its registration.
// g++ 12 sees the oneof's reset (assigning an empty variant over one that
// holds an owned record) as reading an uninitialised pointer; it is not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "api/handler/handler.h"

#include "api/handler/activation.h"
#include "api/handler/dryrun.h"
#include "codec/registry.h"


namespace vyn::handler {

const codec::SchemaFile& HandlerFile() {
  // The broker and handler schemas print their fields in ascending number.
  static const codec::SchemaFile file("handler/handler.proto", "handler", "Handler", codec::TextOrder::kFieldNumber,
                                      HandlerDescriptorSet());
  return file;
}

const codec::MessageType& ApplicationIdentifier::Schema() {
  static const codec::MessageType type =
      codec::Builder<ApplicationIdentifier>(HandlerFile(), "handler.ApplicationIdentifier", {3})
          .Field<&ApplicationIdentifier::AppID>(1, "AppID")
          .Build();
  return type;
}

const codec::MessageType& Application::Schema() {
  static const codec::MessageType type = codec::Builder<Application>(HandlerFile(), "handler.Application", {4})
                                             .Field<&Application::AppID>(1, "AppID")
                                             .Field<&Application::PayloadFormat>(6, "PayloadFormat")
                                             .Field<&Application::Decoder>(2, "Decoder")
                                             .Field<&Application::Converter>(3, "Converter")
                                             .Field<&Application::Validator>(4, "Validator")
                                             .Field<&Application::Encoder>(5, "Encoder")
                                             .Field<&Application::RegisterOnJoinAccessKey>(7, "RegisterOnJoinAccessKey")
                                             .Build();
  return type;
}

const codec::MessageType& DeviceIdentifier::Schema() {
  static const codec::MessageType type =
      codec::Builder<DeviceIdentifier>(HandlerFile(), "handler.DeviceIdentifier", {5})
          .Field<&DeviceIdentifier::AppID>(1, "AppID")
          .Field<&DeviceIdentifier::DevID>(2, "DevID")
          .Build();
  return type;
}

// Inside the record's own scope `Device` names the oneof field, so the
// class is named with its namespace.
const codec::MessageType& Device::Schema() {
  static const codec::MessageType type =
      codec::Builder<handler::Device>(HandlerFile(), "handler.Device", {6})
          .Field<&handler::Device::AppID>(1, "AppID")
          .Field<&handler::Device::DevID>(2, "DevID")
          .Oneof<&handler::Device::Device, &Device_LoRaWANDevice::LoRaWANDevice>(
              "Device", {{3, "LoRaWANDevice", "Device_LoRaWANDevice"}})
          .Field<&handler::Device::Latitude>(10, "Latitude")
          .Field<&handler::Device::Longitude>(11, "Longitude")
          .Field<&handler::Device::Altitude>(12, "Altitude")
          .Field<&handler::Device::Attributes>(13, "Attributes")
          .Field<&handler::Device::Description>(20, "Description")
          .Build();
  return type;
}

const codec::MessageType& DeviceList::Schema() {
  static const codec::MessageType type = codec::Builder<DeviceList>(HandlerFile(), "handler.DeviceList", {7})
                                             .Field<&DeviceList::Devices>(1, "Devices", {.pointer_elements = true})
                                             .Build();
  return type;
}

protocol::lorawan::Device* Device::GetLoRaWANDevice() const {
  const auto* member = std::get_if<Device_LoRaWANDevice>(&Device);
  return member ? member->LoRaWANDevice.get() : nullptr;
}

protocol::lorawan::Device& Device::InitLoRaWANDevice() {
  return Device.emplace<Device_LoRaWANDevice>().LoRaWANDevice.emplace();
}

namespace {
// In the order of the schema's own listing.
const codec::Registration kHandler([] {
  return codec::Registry::Entries{
      &HandlerFile(),
      {},
      {&DeviceActivationResponse::Schema(), &StatusRequest::Schema(), &Status::Schema(),
       &ApplicationIdentifier::Schema(), &Application::Schema(), &DeviceIdentifier::Schema(),
       &Device::Schema(), &DeviceList::Schema(), &DryDownlinkMessage::Schema(), &DryUplinkMessage::Schema(),
       &SimulatedUplinkMessage::Schema(), &LogEntry::Schema(), &DryUplinkResult::Schema(),
       &DryDownlinkResult::Schema()}};
});
}  // namespace

}  // namespace vyn::handler
