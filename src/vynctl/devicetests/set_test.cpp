// `devices set` against the fake Handler: every flag's field in the whole
// record sent back, the flags given together, the refusals without
// --override, bad values, and the Handler's failures.
#include <functional>

#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using Change = std::function<void(::handler::Device&)>;

::lorawan::Device& LoRa(::handler::Device& d) { return *d.mutable_lorawan_device(); }

// The constructor gives the Handler one good answer for each of the two calls of a successful run.
// ClearCalls drops the recorded calls but leaves these answers in place, which the loops below
// rely on, and a later On for the same method takes the place of the earlier answer.
class DevicesSet : public DeviceWriteTest {
 protected:
  DevicesSet() {
    handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice()));
    handler.calls.On("SetDevice", Answer::Ok());
  }
  // The device is "test" in each run made through here, and the flags follow it. They are taken by
  // value, so the insertion leaves the caller's table row as it was.
  RunResult Set(std::vector<std::string> flags) {
    flags.insert(flags.begin(), {"devices", "set", "test"});
    return Run(flags);
  }
};

TEST_F(DevicesSet, EachFlagChangesItsField) {
  struct Case {
    std::vector<std::string> flags;
    Change change;
  };
  // Each change turns a fresh registered record into the one that must be sent; an empty change
  // means the record must go back as it came. Hex is read in either case, as the first row shows.
  // An attribute splits at its first colon, so "a:b:c" gives key "a" and value "b:c". Comma lists
  // and repeated flags add up, a removal beats a setting of the same key, and removing an unknown
  // key is no error.
  const Case cases[] = {
      {{"--app-eui", "70b3d57ef00000ff", "--override"}, [](auto& d) { LoRa(d).set_app_eui(Raw("70B3D57EF00000FF")); }},
      {{"--dev-eui", "0004A30B001B7AD2", "--override"}, [](auto& d) { LoRa(d).set_dev_eui(Raw("0004A30B001B7AD2")); }},
      {{"--dev-addr", "26001ADA", "--override"}, [](auto& d) { LoRa(d).set_dev_addr(Raw("26001ADA")); }},
      {{"--nwk-s-key", "C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C"},
       [](auto& d) { LoRa(d).set_nwk_s_key(Raw("C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C")); }},
      {{"--app-s-key", "9b4e2c7a1f3d5068b2d4f6a8c0e1a3b5"},
       [](auto& d) { LoRa(d).set_app_s_key(Raw("9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5")); }},
      {{"--app-key", "00112233445566778899AABBCCDDEEFF"},
       [](auto& d) { LoRa(d).set_app_key(Raw("00112233445566778899AABBCCDDEEFF")); }},
      {{"--fcnt-up", "0", "--fcnt-down", "0"},
       [](auto& d) {
         // Zero really resets the counters. The row after this one gives -1, which must leave the
         // record alone, while -2 wraps in 32 bits to 4294967296 - 2 = 4294967294, and 4294967295
         // itself is an ordinary value for --fcnt-down.
         LoRa(d).set_f_cnt_up(0);
         LoRa(d).set_f_cnt_down(0);
       }},
      {{"--fcnt-up", "-1"}, [](auto&) {}},
      {{"--fcnt-up=-2"}, [](auto& d) { LoRa(d).set_f_cnt_up(4294967294u); }},
      {{"--fcnt-down", "4294967295"}, [](auto& d) { LoRa(d).set_f_cnt_down(4294967295u); }},
      {{"--enable-fcnt-check"}, [](auto& d) { LoRa(d).set_disable_f_cnt_check(false); }},
      {{"--16-bit-fcnt"}, [](auto& d) { LoRa(d).set_uses32_bit_f_cnt(false); }},
      {{"--latitude", "90", "--longitude", "-180"},
       [](auto& d) {
         // Both bounds belong to the range: 90 and -180 are accepted here, while 90.5 and -180.5
         // are refused in BadValuesSendNothing.
         d.set_latitude(90);
         d.set_longitude(-180);
       }},
      {{"--latitude", "-12.5", "--longitude", "4.75", "--altitude", "-3"},
       [](auto& d) {
         // These fractions are exact in a float, so the records can be compared without a
         // tolerance.
         d.set_latitude(-12.5f);
         d.set_longitude(4.75f);
         // The next row gives the same three flags as 0 together with an empty description, and
         // expects the registered record back unchanged.
         d.set_altitude(-3);
       }},
      {{"--latitude", "0", "--longitude", "0", "--altitude", "0", "--description", ""}, [](auto&) {}},
      {{"--description", "on the roof"}, [](auto& d) { d.set_description("on the roof"); }},
      {{"--attr-set", "a:b:c"}, [](auto& d) { (*d.mutable_attributes())["a"] = "b:c"; }},
      {{"--attr-set", "x:1,y:2", "--attr-set", "floor:3"},
       [](auto& d) {
         (*d.mutable_attributes())["x"] = "1";
         (*d.mutable_attributes())["y"] = "2";
         (*d.mutable_attributes())["floor"] = "3";
       }},
      {{"--attr-set", "a:1", "--attr-remove", "a"}, [](auto&) {}},
      {{"--attr-remove", "floor,missing"}, [](auto& d) { d.mutable_attributes()->erase("floor"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    // Without this, Methods() would list the calls of earlier rows too, and Sent()[0] would be the
    // first row's record.
    handler.calls.ClearCalls();
    RunResult r = Set(c.flags);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(Methods(), ElementsAre("GetDevice", "SetDevice"));
    ::handler::Device want = RegisteredDevice();
    // The expectation starts from the whole registered record, so a flag that disturbs a field
    // other than its own fails the comparison.
    c.change(want);
    ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], want);
    // The run of spaces is part of the expectation: the message is padded before its fields.
    EXPECT_THAT(r.out, HasSubstr("INFO Updated device                           AppID=test DevID=test\n"));
  }
}

TEST_F(DevicesSet, FlagPairs) {
  struct Case {
    std::vector<std::string> flags;
    // `before` prepares the stored record so that the flags have something to change; `change`
    // then gives the record expected back.
    Change before, change;
  };
  // When both flags of a pair are given, --disable-fcnt-check and --16-bit-fcnt win. The rows with
  // a single flag start from the opposite value, so a flag that did nothing would be noticed.
  const Case cases[] = {
      {{"--enable-fcnt-check", "--disable-fcnt-check"},
       [](auto& d) { LoRa(d).set_disable_f_cnt_check(false); },
       [](auto& d) { LoRa(d).set_disable_f_cnt_check(true); }},
      {{"--disable-fcnt-check"},
       [](auto& d) { LoRa(d).set_disable_f_cnt_check(false); },
       [](auto& d) { LoRa(d).set_disable_f_cnt_check(true); }},
      {{"--32-bit-fcnt", "--16-bit-fcnt"}, [](auto&) {}, [](auto& d) { LoRa(d).set_uses32_bit_f_cnt(false); }},
      {{"--32-bit-fcnt"},
       [](auto& d) { LoRa(d).set_uses32_bit_f_cnt(false); },
       [](auto& d) { LoRa(d).set_uses32_bit_f_cnt(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    handler.calls.ClearCalls();
    ::handler::Device stored = RegisteredDevice();
    c.before(stored);
    handler.calls.On("GetDevice", Answer::Reply(stored));
    RunResult r = Set(c.flags);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Edited only after the run, since until then it stands for what the Handler has stored.
    c.change(stored);
    ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], stored);
  }
}

TEST_F(DevicesSet, LocalAppEUIDoesNotSelectTheApplication) {
  RunResult r = Set({"--app-eui", "70B3D57EF00000FF", "--override"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The application keeps its own AppEUI, ending in 0024; the 00FF given on the command line goes
  // only into the device's record.
  EXPECT_THAT(r.out, HasSubstr("Using Application                        AppEUI=70B3D57EF0000024 AppID=test\n"));
  EXPECT_EQ(Sent<::handler::Device>("SetDevice")[0].lorawan_device().app_eui(), Raw("70B3D57EF00000FF"));
  EXPECT_THAT(r.out, HasSubstr("WARN Manually changing the AppEUI of a device might break routing for this device"));
  // The override silences the advice to use it, but not the warning itself.
  EXPECT_THAT(r.out, Not(HasSubstr("--override flag")));

  // The help must describe --app-eui as the field to set, not as the choice of an application.
  RunResult help = Run({"devices", "set", "--help"});
  EXPECT_THAT(help.out, HasSubstr("Set AppEUI"));
  EXPECT_THAT(help.out, Not(HasSubstr("The app EUI to use")));
}

// A refusal is not a failure: the run ends with status 0 after reading the device, and SetDevice
// is not called.
TEST_F(DevicesSet, IdentifiersNeedTheOverride) {
  struct Case {
    std::vector<std::string> flags;
    std::string refused;
  };
  // The refusal names the first identifier in the fixed order AppEUI, DevEUI, DevAddr, whatever
  // the order on the command line: the third row gives --dev-addr first and is still refused for
  // AppEUI. The last row shows that the override is asked for before the value is parsed, since
  // bad hex ends here with status 0 and not with "Invalid AppEUI".
  const Case cases[] = {
      {{"--dev-addr", "26001ADA"}, "DevAddr"},
      {{"--dev-eui", "0004A30B001B7AD2", "--dev-addr", "26001ADA"}, "DevEUI"},
      {{"--dev-addr", "26001ADA", "--app-eui", "70B3D57EF00000FF", "--dev-eui", "0004A30B001B7AD2"}, "AppEUI"},
      {{"--app-eui", "not even hex"}, "AppEUI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    handler.calls.ClearCalls();
    RunResult r = Set(c.flags);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(Methods(), ElementsAre("GetDevice"));
    const std::string warning = "WARN Manually changing the " + c.refused +
                                " of a device might break routing for this device\n";
    EXPECT_THAT(r.out, HasSubstr(warning));
    EXPECT_LT(r.out.find(warning),
              r.out.find("WARN Use the --override flag if you're really sure you want to do this\n"));
    // The first and the last occurrence share a position only if the text is there once.
    EXPECT_EQ(r.out.find("Manually changing"), r.out.rfind("Manually changing")) << "one refusal only";
    EXPECT_THAT(r.out, Not(HasSubstr("Updated device")));
  }
}

TEST_F(DevicesSet, BadValuesSendNothing) {
  struct Case {
    std::vector<std::string> flags;
    std::string line;
    // Tells the two stages of checking apart: numbers and positions are refused before the Handler
    // is called, identifiers and keys only once the device has been read.
    bool fetched;
  };
  // The hex rows are one digit short, far too short, wrong in the last digit, or one byte too long
  // (34 digits for a 16-byte key). The altitude is 2^31, one more than a signed 32-bit integer
  // holds. "nan" needs its own row because it compares false with both bounds, so a check for
  // "below -90 or above 90" would let it pass.
  const Case cases[] = {
      {{"--app-eui", "70B3D57EF00000F", "--override"}, "FATAL Invalid AppEUI: ", true},
      {{"--dev-eui", "0004A30B001B7AD", "--override"}, "FATAL Invalid DevEUI: ", true},
      {{"--dev-addr", "26001AD", "--override"}, "FATAL Invalid DevAddr: ", true},
      {{"--nwk-s-key", "C7F1"}, "FATAL Invalid NwkSKey: ", true},
      {{"--app-s-key", "9B4E2C7A1F3D5068B2D4F6A8C0E1A3BX"}, "FATAL Invalid AppSKey: ", true},
      {{"--app-key", "00112233445566778899AABBCCDDEEFF00"}, "FATAL Invalid AppKey: ", true},
      {{"--altitude", "2147483648"}, "FATAL Invalid altitude: ", false},
      {{"--latitude", "90.5"}, "FATAL Invalid latitude: Latitude should be in range [-90, 90]", false},
      {{"--latitude", "nan"}, "FATAL Invalid latitude: Latitude should be in range [-90, 90]", false},
      {{"--longitude=-180.5"}, "FATAL Invalid longitude: Longitude should be in range [-180, 180]", false},
      {{"--fcnt-up", "one"}, "fcnt-up", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    handler.calls.ClearCalls();
    RunResult r = Set(c.flags);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    // The streams are joined, so a row need not say on which one its message appears.
    EXPECT_THAT(r.out + r.err, HasSubstr(c.line));
    EXPECT_EQ(Methods(), c.fetched ? std::vector<std::string>{"GetDevice"} : std::vector<std::string>{});
  }
}

TEST_F(DevicesSet, UnreadableAttributeIsSkipped) {
  // One entry of the list has no colon. It is reported as an error, yet the other entry is still
  // stored and the run succeeds.
  RunResult r = Set({"--attr-set", "foo,a:1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("ERROR attr-set: cannot parse key:value [foo]"));
  ::handler::Device want = RegisteredDevice();
  (*want.mutable_attributes())["a"] = "1";
  ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], want);
  EXPECT_THAT(r.out, HasSubstr("Updated device"));
}

// LoRa() must not be used on this record: protobuf's mutable accessor would create the very part
// that has to be absent.
TEST_F(DevicesSet, DeviceWithoutLoRaWANRecord) {
  ::handler::Device other;
  other.set_app_id(kAppID);
  other.set_dev_id("test");
  handler.calls.On("GetDevice", Answer::Reply(other));

  // A single LoRaWAN flag refuses the whole run, so the description given with it is not stored
  // either.
  RunResult r = Set({"--fcnt-up", "0", "--description", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("FATAL Device is not a LoRaWAN device: its LoRaWAN properties cannot be changed"));
  EXPECT_THAT(Methods(), ElementsAre("GetDevice"));

  handler.calls.ClearCalls();
  // Without LoRaWAN flags the same device can be updated.
  r = Set({"--description", "x"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ::handler::Device want = other;
  want.set_description("x");
  ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], want);
}

TEST_F(DevicesSet, HandlerFailuresAndArguments) {
  // Each row holds the failing method, the message expected and the calls made up to then: after a
  // failed GetDevice nothing may be written.
  ExpectRefusals(
      {
          {"GetDevice", "Could not get existing device.", {"GetDevice"}},
          {"SetDevice", "Could not update Device", {"GetDevice", "SetDevice"}},
      },
      [&] {
        handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice()));
        handler.calls.On("SetDevice", Answer::Ok());
      },
      [&] { return Set({"--fcnt-up", "0"}); });

  // Clears the calls of the refusals above, so that the final check covers just the runs with bad
  // arguments.
  handler.calls.ClearCalls();
  for (const auto& args : std::vector<std::vector<std::string>>{{"devices", "set"}, {"devices", "set", "a", "b"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out + r.err, HasSubstr("Invalid number of arguments to command \"vynctl devices set\""));
  }
  RunResult r = Run({"devices", "set", "A B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Device ID not valid"));
  // Neither a wrong argument count nor an invalid device ID may reach the Handler.
  EXPECT_THAT(handler.calls.Calls(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vyn::testing
