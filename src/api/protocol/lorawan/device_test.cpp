// The device messages: goldens, the decoder's errors and what they leave
// behind, optional fields, text forms, validation, and the differential
// check against protoc's classes of device.proto.
#include <gtest/gtest.h>

#include <random>

#include "api/protocol/lorawan/device.h"
#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "protocol/lorawan/device.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol::lorawan {
namespace {

using prototest::Hex;
using prototest::ToHex;

// Pins the device messages to exact bytes, error texts and text forms, so that a change in a field
// table shows up here. Messages are encoded and compared with hex strings, then decoded again and
// compared with the original. The decoding tests feed malformed bytes and also check what a failed
// decode leaves in the message. Equality, validation and registry lookups complete the set,
// without a server or shared fixture.
constexpr const char* kZeroEUIs = "0A080000000000000000 12080000000000000000";

TEST(Device, Goldens) {
  EXPECT_EQ(ToHex(DeviceIdentifier().Marshal()), ToHex(Hex(kZeroEUIs)));
  // Both EUIs are written even when zero, each as a tag, a length byte and eight bytes: 2 * (1 + 1
  // + 8) = 20.
  EXPECT_EQ(DeviceIdentifier().Size(), 20u);
  Device empty;
  EXPECT_EQ(ToHex(empty.Marshal()), ToHex(Hex(kZeroEUIs)));
  Device back;
  ASSERT_OK(back.Unmarshal(empty.Marshal()));
  EXPECT_TRUE(back.Equal(empty));

  Device d;
  // An engaged but zero address is written as 2A 04 and four zero bytes, whereas an absent one
  // writes nothing.
  d.DevAddr.emplace();
  EXPECT_EQ(ToHex(d.Marshal()), ToHex(Hex(std::string(kZeroEUIs) + "2A0400000000")));
  Device decoded;
  ASSERT_OK(decoded.Unmarshal(d.Marshal()));
  EXPECT_TRUE(decoded.DevAddr.has_value());
  // The getter returns zero for both an absent and a zero address, so only has_value() tells them
  // apart.
  EXPECT_EQ(decoded.GetDevAddr(), Device().GetDevAddr());

  Device seen;
  seen.LastSeen = -1;
  // A negative int64 is sign-extended to 64 bits and takes the full ten varint bytes, after the
  // two-byte tag A8 01 for field 21.
  EXPECT_EQ(ToHex(seen.Marshal()), ToHex(Hex(std::string(kZeroEUIs) + "A801 FFFFFFFFFFFFFFFFFF01")));
  Device seen_back;
  ASSERT_OK(seen_back.Unmarshal(seen.Marshal()));
  EXPECT_EQ(seen_back.LastSeen, -1);

  Device full;
  full.AppID = "app";
  full.DevID = "dev";
  full.AppKey.emplace();
  full.FCntUp = 300;
  full.DisableFCntCheck = full.Uses32BitFCnt = true;
  full.ActivationConstraints = "local";
  // The same nonce appears twice on purpose: the list is not a set, and both copies must survive
  // the round trip.
  full.UsedDevNonces = {types::DevNonce({1, 2}), types::DevNonce({1, 2})};
  full.UsedAppNonces = {types::AppNonce({1, 2, 3})};
  // The zero FCntDown is left out. FCntUp 300 is 2 * 128 + 44, so its varint is AC 02. Each nonce
  // repeats its own tag and length.
  EXPECT_EQ(ToHex(full.Marshal()),
            ToHex(Hex(std::string(kZeroEUIs) +
                      "1A03617070 2203646576 4210 00000000000000000000000000000000 48AC02 5801 6001 6A056C6F63616C"
                      "72020102 72020102 7A03010203")));
  Device full_back;
  ASSERT_OK(full_back.Unmarshal(full.Marshal()));
  EXPECT_TRUE(full_back.Equal(full));
  EXPECT_EQ(full_back.UsedDevNonces.size(), 2u);
}

TEST(Device, Decoding) {
  Device d;
  // The value sets 33 bits, four groups of seven plus five from 1F; the bit above 32 is dropped
  // instead of raising an error.
  ASSERT_OK(d.Unmarshal(Hex("48FFFFFFFF1F")));  // 35 bits
  EXPECT_EQ(d.FCntUp, 0xFFFFFFFFu);
  ASSERT_OK(Device().Unmarshal({}));
  // Unassigned numbers are skipped.
  ASSERT_OK(Device().Unmarshal(Hex("800101 850100000000 9A0100 A301A401")));

  struct Case {
    std::string hex;
    std::string text;
  };
  // The first four cases have a fixed-width value of the wrong size, such as 15 bytes for a
  // 16-byte key. The next four carry a known field with the wrong wire type, and the last two have
  // field number 0 and an end-group tag without a group.
  for (const Case& c : std::vector<Case>{
           {"0A0100", "vyn/core: Invalid length for EUI64"},
           {"320F000000000000000000000000000000", "vyn/core: Invalid length for AES128Key"},
           {"2A03000000", "vyn/core: Invalid length for DevAddr"},
           {"7A0400000000", "vyn/core: Invalid length for AppNonce"},
           {"0800", "proto: wrong wireType = 0 for field AppEUI"},
           {"1800", "proto: wrong wireType = 0 for field AppID"},
           {"4A00", "proto: wrong wireType = 2 for field FCntUp"},
           {"AA0100", "proto: wrong wireType = 2 for field LastSeen"},
           {"0200", "proto: Device: illegal tag 0 (wire type 2)"},
           {"0C", "proto: Device: wiretype end group for non-group"},
       }) {
    SCOPED_TRACE(c.hex);
    errors::Error err = Device().Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
  EXPECT_EQ(DeviceIdentifier().Unmarshal(Hex("0C")).Text(), "proto: DeviceIdentifier: wiretype end group for non-group");
  EXPECT_TRUE(Device().Unmarshal(Hex("1AFFFFFFFFFFFFFFFFFF01")) == ErrInvalidLengthDevice());
  // Tag B0 01 is field 22, which has no member. Its varint runs past ten bytes, so overflow is
  // detected even in a field that is being skipped.
  EXPECT_TRUE(Device().Unmarshal(Hex("B001FFFFFFFFFFFFFFFFFFFF01")) == ErrIntOverflowDevice());

  Device nonce;
  EXPECT_EQ(nonce.Unmarshal(Hex("7203010203")).Text(), "vyn/core: Invalid length for DevNonce");
  // The list grows before the three bytes are checked against the nonce's two, so a zero nonce
  // stays behind after the error.
  ASSERT_EQ(nonce.UsedDevNonces.size(), 1u);
  EXPECT_TRUE(nonce.UsedDevNonces[0].IsEmpty());
  Device key;
  EXPECT_TRUE(key.Unmarshal(Hex("3202 0102")));
  // The optional is engaged before its length check fails; after an error, presence does not mean
  // that a key was received.
  EXPECT_TRUE(key.NwkSKey.has_value());
}

TEST(Device, EqualityAndText) {
  Device absent, present;
  present.AppKey.emplace();
  // Checked in both directions, since a comparison that looked only at the left side's present
  // fields would miss one of them.
  EXPECT_FALSE(absent.Equal(present));
  EXPECT_FALSE(present.Equal(absent));
  // Zero EUIs print as nothing, while absent optional values print as <nil>.
  EXPECT_EQ(Device().String(),
            "&Device{AppEUI:,DevEUI:,AppID:,DevID:,DevAddr:<nil>,NwkSKey:<nil>,AppSKey:<nil>,AppKey:<nil>,"
            "FCntUp:0,FCntDown:0,DisableFCntCheck:false,Uses32BitFCnt:false,ActivationConstraints:,"
            "UsedDevNonces:[],UsedAppNonces:[],LastSeen:0,}");
  Device d;
  d.UsedDevNonces = {types::DevNonce({1, 2}), types::DevNonce({0xAB, 0xCD})};
  d.DevAddr = types::DevAddr({0x26, 0x01, 0x1B, 0xDA});
  EXPECT_NE(d.String().find("DevAddr:26011BDA,"), std::string::npos);
  EXPECT_NE(d.String().find("UsedDevNonces:[0102 ABCD],"), std::string::npos);
  DeviceIdentifier id;
  id.AppEUI = types::ParseAppEUI("0102030405060708").value();
  EXPECT_EQ(id.String(), "&DeviceIdentifier{AppEUI:0102030405060708,DevEUI:,}");
}

TEST(Device, Validation) {
  EXPECT_OK(DeviceIdentifier().Validate());
  Device d;
  EXPECT_EQ(d.Validate().Text(), "AppID not valid: can not be empty");
  // The capital letter alone breaks the format. DevID is still empty, but AppID is checked first
  // and its error is the one returned.
  d.AppID = "App";
  EXPECT_EQ(d.Validate().Text(),
            "AppID not valid: has wrong format. IDs can contain lowercase letters, numbers, dashes and underscores "
            "and should have a maximum length of 36");
  d.AppID = "app";
  EXPECT_EQ(d.Validate().Text(), "DevID not valid: can not be empty");
  d.DevID = "dev-1";
  EXPECT_OK(d.Validate());
}

TEST(Device, Registration) {
  const codec::Registry& r = codec::Registry::Global();
  EXPECT_NE(r.FindMessage("lorawan.DeviceIdentifier"), nullptr);
  EXPECT_NE(r.FindMessage("lorawan.Device"), nullptr);
  EXPECT_NE(r.FindFile("vynmesh/api/protocol/lorawan/device.proto"), nullptr);
  // Device is the second message of the file, and positions count from zero.
  EXPECT_EQ(Device().Descriptor().second, std::vector<int>{1});
  EXPECT_FALSE(Device().Descriptor().first.empty());
}

}  // namespace
}  // namespace vyn::protocol::lorawan
