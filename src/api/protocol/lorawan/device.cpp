// Field tables and the registration of device.proto.
#include "api/protocol/lorawan/device.h"

#include "api/protocol/lorawan/lorawan.h"
#include "codec/registry.h"

namespace vyn::protocol::lorawan {

// Describes the two device messages to the codec and enters them in its registry. Each table ties
// a field number and name to a C++ member, and both tables refer to the one file object returned
// here. File and tables are function-local statics, built on first use, so a table can ask for its
// file without depending on initialisation order within this source.
const codec::SchemaFile& DeviceFile() {
  static const codec::SchemaFile file("protocol/lorawan/device.proto", "lorawan", "Device",
                                      codec::TextOrder::kDeclaration, LorawanDescriptorSet());
  return file;
}

const codec::MessageType& DeviceIdentifier::Schema() {
  // The {0} is the message's position in the schema file, not a field number; Device has {1}.
  static const codec::MessageType type =
      codec::Builder<DeviceIdentifier>(DeviceFile(), "lorawan.DeviceIdentifier", {0})
          .Field<&DeviceIdentifier::AppEUI>(1, "AppEUI")
          .Field<&DeviceIdentifier::DevEUI>(2, "DevEUI")
          .Build();
  return type;
}

const codec::MessageType& Device::Schema() {
  // The numbers are the wire contract: renumbering a field makes stored or sent records unreadable
  // for it. They jump from 15 to 21, and numbers above 15 need a two-byte tag, so LastSeen starts
  // with A8 01 (21 * 8 + 0 = 168).
  static const codec::MessageType type = codec::Builder<Device>(DeviceFile(), "lorawan.Device", {1})
                                             .Field<&Device::AppEUI>(1, "AppEUI")
                                             .Field<&Device::DevEUI>(2, "DevEUI")
                                             .Field<&Device::AppID>(3, "AppID")
                                             .Field<&Device::DevID>(4, "DevID")
                                             .Field<&Device::DevAddr>(5, "DevAddr")
                                             .Field<&Device::NwkSKey>(6, "NwkSKey")
                                             .Field<&Device::AppSKey>(7, "AppSKey")
                                             .Field<&Device::AppKey>(8, "AppKey")
                                             .Field<&Device::FCntUp>(9, "FCntUp")
                                             .Field<&Device::FCntDown>(10, "FCntDown")
                                             .Field<&Device::DisableFCntCheck>(11, "DisableFCntCheck")
                                             .Field<&Device::Uses32BitFCnt>(12, "Uses32BitFCnt")
                                             .Field<&Device::ActivationConstraints>(13, "ActivationConstraints")
                                             .Field<&Device::UsedDevNonces>(14, "UsedDevNonces")
                                             .Field<&Device::UsedAppNonces>(15, "UsedAppNonces")
                                             .Field<&Device::LastSeen>(21, "LastSeen")
                                             .Build();
  return type;
}

namespace {
// The entries hold addresses, which stay valid because they point to statics inside the functions
// and not to temporaries.
const codec::Registration kDevice([] {
  return codec::Registry::Entries{&DeviceFile(), {}, {&DeviceIdentifier::Schema(), &Device::Schema()}};
});
}  // namespace

}  // namespace vyn::protocol::lorawan
