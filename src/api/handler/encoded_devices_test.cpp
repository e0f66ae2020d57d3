// The device list kept encoded: it holds what DeviceList's decoding would
// give, device by device, and refuses what that decoding refuses with the
// same error.
#include "api/handler/encoded_devices.h"

#include <gtest/gtest.h>

#include "codec/prototest/differential.h"

namespace vyn::handler {
namespace {

using prototest::Hex;

TEST(EncodedDevices, HoldsWhatTheListDecodesTo) {
  struct Case {
    const char* name;
    const char* hex;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one device", "0A 03 12 01 64"},
      {"three, one with a LoRaWAN record", "0A 03 12 01 61  0A 0B 12 01 62 1A 06 1A 01 78 22 01 62  0A 00"},
      {"unknown fields around the devices", "10 07 0A 03 12 01 64 1A 02 68 69 0A 03 0A 01 61"},
      {"a device sent in two parts merges in neither list", "0A 03 12 01 64 0A 03 0A 01 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceList list;
    ASSERT_FALSE(list.Unmarshal(Hex(c.hex)));
    std::vector<uint8_t> bytes = Hex(c.hex);
    EncodedDevices encoded;
    ASSERT_FALSE(encoded.Assign(bytes));
    ASSERT_EQ(encoded.size(), list.Devices.size());
    EXPECT_EQ(encoded.empty(), list.Devices.empty());
    EXPECT_EQ(std::vector<uint8_t>(encoded.Bytes().begin(), encoded.Bytes().end()), bytes);
    Device device;
    device.Description = "left from before";
    for (size_t i = 0; i < encoded.size(); ++i) {
      encoded.Decode(i, device);
      EXPECT_TRUE(device.Equal(list.Devices[i])) << i << ": " << device.String();
    }
    std::vector<Device> all = encoded.DecodeAll();
    ASSERT_EQ(all.size(), list.Devices.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(all[i].Equal(list.Devices[i])) << i;
  }
}

TEST(EncodedDevices, RefusesWhatTheListRefusesWithItsError) {
  const char* cases[] = {
      "08 00",                    // the list's field as a number
      "0A 05 12 01 64",           // cut short inside a device
      "0A 03 12 01",              // the device's field cut short
      "0A 03 12 01 64 0A 02 18",  // the second device broken
      "0A 02 10 01",              // a device's field of the wrong kind
      "0A FF FF FF FF 0F",        // a negative length
      "0A 02 0C 00",              // an end of group without a start
      "0A 03 12 01 64 FF",        // a broken key after the devices
  };
  for (const char* hex : cases) {
    SCOPED_TRACE(hex);
    DeviceList list;
    errors::Error expected = list.Unmarshal(Hex(hex));
    ASSERT_TRUE(expected);
    EncodedDevices encoded;
    ASSERT_FALSE(encoded.Assign(Hex("0A 03 12 01 64")));
    errors::Error err = encoded.Assign(Hex(hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), expected.Text());
    EXPECT_EQ(encoded.size(), 0u);  // nothing kept, not even what came before
  }
}

}  // namespace
}  // namespace vyn::handler
