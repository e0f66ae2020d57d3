// The handler records: goldens, decode errors with exact texts, text forms,
// getters, checks, and the differential check against protoc's classes.
#include "api/handler/handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "api/handler/dryrun.h"
#include "codec/prototest/differential.h"
#include "handler/handler.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::handler {
namespace {

using prototest::Hex;
using prototest::ToHex;

// Runs each case through the whole round trip: fill a fresh record, encode it, compare bytes and
// computed size, then decode and encode again. Bytes of the second encoding are compared rather
// than the records with Equal, because a oneof member without a record comes back as an unset
// oneof.
TEST(HandlerDevice, Goldens) {
  struct Case {
    const char* name;
    std::function<void(Device&)> fill;
    // Upper-case hex without spaces, since it is compared directly with ToHex's output and its
    // length is used to derive the expected size.
    const char* hex;
  };
  // A key is field number times 8 plus wire type. Altitude is field 12 as a varint, so 12*8+0 =
  // 0x60, and -1 is sign-extended to 64 bits, which takes ten bytes. In the last case 0x17 = 23
  // covers two 8-byte fields that are written even when zero (10 bytes each with key and length)
  // and the 3 bytes of AppID.
  const Case cases[] = {
      {"dev id", [](Device& d) { d.DevID = "d"; }, "120164"},
      {"negative altitude", [](Device& d) { d.Altitude = -1; }, "60FFFFFFFFFFFFFFFFFF01"},
      {"latitude", [](Device& d) { d.Latitude = 52.1f; }, "5566665042"},
      {"negative zero", [](Device& d) { d.Latitude = -0.0f; }, ""},
      {"empty attribute", [](Device& d) { d.Attributes[""] = ""; }, "6A040A001200"},
      {"attribute", [](Device& d) { d.Attributes["a"] = "1"; }, "6A060A016112013"
                                                                 "1"},
      {"description", [](Device& d) { d.Description = "x"; }, "A2010178"},
      {"member without record", [](Device& d) { d.Device.emplace<Device_LoRaWANDevice>(); }, ""},
      {"lorawan device", [](Device& d) { d.InitLoRaWANDevice().AppID = "a"; },
       "1A170A080000000000000000120800000000000000001A0161"},
  };
  for (const Case& c : cases) {
    Device d;
    c.fill(d);
    EXPECT_EQ(ToHex(d.Marshal()), c.hex) << c.name;
    // Two hex digits make one byte: "120164" has 6 digits, so Size() must be 3.
    EXPECT_EQ(d.Size(), std::string(c.hex).size() / 2) << c.name;
    Device back;
    ASSERT_OK(back.Unmarshal(d.Marshal())) << c.name;
    EXPECT_EQ(ToHex(back.Marshal()), c.hex) << c.name;
  }

  // NaN compares unequal to zero, so the field is not dropped as a default: one key byte and four
  // float bytes give 5.
  Device nan;
  nan.Latitude = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(nan.Size(), 5u);
  Device back;
  // The ten-byte varint must be cut back to 32 bits to give -1 again.
  ASSERT_OK(back.Unmarshal(Hex("60FFFFFFFFFFFFFFFFFF01")));
  EXPECT_EQ(back.Altitude, -1);
}

TEST(HandlerDevice, MemberWithoutRecordDecodesUnset) {
  Device d;
  d.Device.emplace<Device_LoRaWANDevice>();
  Device back;
  ASSERT_OK(back.Unmarshal(d.Marshal()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(back.Device));
  // Equal tells a member without a record from an unset oneof, although both encode to no bytes.
  EXPECT_FALSE(back.Equal(d));
}

TEST(HandlerDevice, Decoding) {
  Device d;
  // Only a key; two entries with one key keep the later value; an empty
  // entry maps the empty key.
  ASSERT_OK(d.Unmarshal(Hex("6A 03 0A 01 6B  6A 06 0A 01 61 12 01 31  6A 06 0A 01 61 12 01 32  6A 00")));
  EXPECT_EQ(d.Attributes, (std::map<std::string, std::string>{{"", ""}, {"a", "2"}, {"k", ""}}));

  // Two LoRaWAN records: the second replaces the first, nothing merged.
  Device two;
  // The first record sets only its field 3 (AppID "a"), the second only its field 4 (DevID "b").
  // Merging would leave both set, so the empty AppID below proves the replacement.
  ASSERT_OK(two.Unmarshal(Hex("1A 03 1A 01 61  1A 03 22 01 62")));
  ASSERT_NE(two.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(two.GetLoRaWANDevice()->AppID, "");
  EXPECT_EQ(two.GetLoRaWANDevice()->DevID, "b");

  Device neg;
  ASSERT_OK(neg.Unmarshal(Hex("55 00 00 00 80")));  // negative zero
  // Floating-point comparison treats -0.0 and 0.0 as equal, so this holds whichever sign the
  // decoder stored.
  EXPECT_EQ(neg.Latitude, 0.0f);
  EXPECT_TRUE(neg.Equal(Device()));
}

TEST(HandlerDevice, DecodeErrors) {
  struct Case {
    const char* hex;
    std::string text;
  };
  // Keys are chosen to hit a known field with the wrong wire type: 0x18 is 3*8+0, so the LoRaWAN
  // field arrives as a varint. In the last two rows the length of field 1 is at fault: FF FF FF FF
  // 0F is 4294967295, which is -1 as a signed 32-bit number, and eleven varint bytes are more than
  // the ten a 64-bit value can need.
  const Case cases[] = {
      {"00", "proto: Device: illegal tag 0 (wire type 0)"},
      {"0C", "proto: Device: wiretype end group for non-group"},
      {"18 00", "proto: wrong wireType = 0 for field LoRaWANDevice"},
      {"50 00", "proto: wrong wireType = 0 for field Latitude"},
      {"5D 00 00", "unexpected EOF"},
      {"62 00", "proto: wrong wireType = 2 for field Altitude"},
      {"68 00", "proto: wrong wireType = 0 for field Attributes"},
      {"A0 01 00", "proto: wrong wireType = 0 for field Description"},
      // The key's length runs past the entry, though the input goes on.
      {"6A 02 0A 05 61 62 63 64 65", "unexpected EOF"},
      {"0A FF FF FF FF 0F", "proto: negative length found during unmarshaling"},
      {"0A FF FF FF FF FF FF FF FF FF FF 01", "proto: integer overflow"},
  };
  for (const Case& c : cases) {
    Device d;
    errors::Error err = d.Unmarshal(Hex(c.hex));
    // Stops the test here when decoding succeeds, so Text() is only read from a real error.
    ASSERT_TRUE(err) << c.hex;
    EXPECT_EQ(err.Text(), c.text) << c.hex;
  }
  Device d;
  // Checks the error value itself and not just its text, since callers may compare against the
  // accessor's result.
  EXPECT_TRUE(d.Unmarshal(Hex("0A FF FF FF FF 0F")) == ErrInvalidLengthHandler());
  DeviceList list;
  errors::Error err = list.Unmarshal(Hex("08 00"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "proto: wrong wireType = 0 for field Devices");
  Application app;
  // 0x38 is 7*8+0, the access key field sent as a varint. The text names the field but not the
  // record.
  err = app.Unmarshal(Hex("38 00"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "proto: wrong wireType = 0 for field RegisterOnJoinAccessKey");
}

TEST(HandlerDevice, TextForms) {
  Device d;
  // Inserted in reverse so that the sorted output below comes from the map's order and not from
  // insertion.
  d.Attributes["b"] = "2";
  d.Attributes["a"] = "1";
  d.Latitude = 1e6f;
  d.Longitude = 0.000015f;
  EXPECT_EQ(d.String(),
            "&Device{AppID:,DevID:,Device:<nil>,Latitude:1e+06,Longitude:1.5e-05,Altitude:0,"
            "Attributes:map[string]string{a: 1,b: 2,},Description:,}");
  Device m;
  m.InitLoRaWANDevice().AppID = "x";
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the LoRaWAN record's text open.
  EXPECT_EQ(m.String().rfind("&Device{AppID:,DevID:,Device:&Device_LoRaWANDevice{LoRaWANDevice:&lorawan.Device{", 0),
            0u)
      << m.String();
  // A set member without a record prints the wrapper with nil inside, unlike the unset oneof's
  // "<nil>" above.
  Device none;
  none.Device.emplace<Device_LoRaWANDevice>();
  EXPECT_NE(none.String().find("Device:&Device_LoRaWANDevice{LoRaWANDevice:nil,}"), std::string::npos)
      << none.String();

  DeviceList empty;
  EXPECT_EQ(empty.String(), "&DeviceList{Devices:[]*Device{},}");
  EXPECT_TRUE(empty.Marshal().empty());

  Application app;
  app.AppID = "a";
  app.PayloadFormat = "custom";
  // PayloadFormat is field 6 and comes after Encoder here, although the field table lists it
  // second: the text follows field numbers.
  EXPECT_EQ(app.String(),
            "&Application{AppID:a,Decoder:,Converter:,Validator:,Encoder:,PayloadFormat:custom,"
            "RegisterOnJoinAccessKey:,}");
  // The nested App is written even when empty, as key 0x12 and length 0, whereas the empty Payload
  // and zero Port write nothing.
  DryUplinkMessage up;
  EXPECT_EQ(up.String(), "&DryUplinkMessage{Payload:[],App:Application{AppID:,Decoder:,Converter:,Validator:,"
                         "Encoder:,PayloadFormat:,RegisterOnJoinAccessKey:,},Port:0,}");
  EXPECT_EQ(ToHex(up.Marshal()), "1200");
  DryUplinkResult res;
  // Empty strings inside a repeated field are kept: the entry's 5 bytes are 12 01 61 for "a" and
  // 12 00 for "".
  res.Logs.emplace_back().Fields = {"a", ""};
  res.Valid = true;
  EXPECT_EQ(ToHex(res.Marshal()), "180122051201611200");
  EXPECT_EQ(res.String(), "&DryUplinkResult{Payload:[],Fields:,Valid:true,Logs:[]*LogEntry{&LogEntry{Function:,"
                          "Fields:[a ],},},}");
}

TEST(HandlerDevice, Getters) {
  Device d;
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  d.Device.emplace<Device_LoRaWANDevice>();
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  d.InitLoRaWANDevice().DevID = "x";
  ASSERT_NE(d.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(d.GetLoRaWANDevice()->DevID, "x");
  // The index is the {6} given to the builder in Device::Schema().
  EXPECT_EQ(d.Descriptor().second, std::vector<int>{6});
}

TEST(HandlerValidation, Rules) {
  // Maps a missing error to "ok", so success and failure are compared the same way.
  auto text = [](const errors::Error& err) { return err ? err.Text() : std::string("ok"); };
  ApplicationIdentifier app_id;
  EXPECT_EQ(text(app_id.Validate()), "AppID not valid: can not be empty");
  app_id.AppID = "app";
  EXPECT_EQ(text(app_id.Validate()), "ok");

  Application app;
  app.AppID = "app";
  app.Decoder = "anything at all";
  EXPECT_EQ(text(app.Validate()), "ok");

  DeviceIdentifier id;
  EXPECT_EQ(text(id.Validate()), "AppID not valid: can not be empty");
  id.AppID = "app";
  EXPECT_EQ(text(id.Validate()), "DevID not valid: can not be empty");

  Device d;
  // The checks stop at the first failure, so both IDs must be good before the oneof's error can
  // show.
  d.AppID = "app";
  d.DevID = "dev";
  EXPECT_EQ(text(d.Validate()), "Device not valid: can not be empty");
  d.Device.emplace<Device_LoRaWANDevice>();
  EXPECT_EQ(text(d.Validate()), "Invalid Device: LoRaWANDevice not valid: can not be empty");
  errors::Error err = d.Validate();
  // Wrapping the member's error under "Device" must keep its kind, as callers branch on the kind
  // and not on the text.
  EXPECT_EQ(errors::GetErrType(err), errors::GetErrType(errors::NewErrInvalidArgument("a", "b")));

  SimulatedUplinkMessage sim;
  // The capital letter alone breaks the format; DevID is well formed.
  sim.AppID = "Bad";
  sim.DevID = "dev";
  EXPECT_EQ(text(sim.Validate()),
            "AppID not valid: has wrong format. IDs can contain lowercase letters, numbers, dashes and underscores "
            "and should have a maximum length of 36");
}

}  // namespace
}  // namespace vyn::handler
