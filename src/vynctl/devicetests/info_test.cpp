// `devices info` end to end: every line of the device text in every byte
// layout, the parts that only some devices have, and the failures.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Info scripts the answer, starts the Handler if needed and runs the command, so one test can call
// it repeatedly with different devices. Tests that need other arguments or a failing answer start
// the Handler themselves and use Run.
class DevicesInfo : public NetworkKit {
 protected:
  // Runs `devices info test` with `extra`, the Handler answering `device`.
  RunResult Info(const ::handler::Device& device, std::vector<std::string> extra = {}, RunOptions options = {}) {
    handler.calls.On("GetDevice", Answer::Reply(device));
    // The address is empty until the Handler has been started, so later calls in the same test
    // reuse the running one and only swap its answer.
    if (handler.Address().empty()) StartHandler();
    std::vector<std::string> args = {"devices", "info", "test"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, options);
  }
};

// The text after "Found device" of ABPDevice("test") in one layout.
std::string ABPText(const std::string& eui, const std::string& dev_eui, const std::string& addr,
                    const std::string& app_s_key, const std::string& nwk_s_key) {
  // Only the five parameters change with the layout; the counters, the options and the missing
  // AppKey read the same in all of them. The closing newline matters because callers match this as
  // the very end of the output.
  return "\n"
         "  Application ID: test\n"
         "       Device ID: test\n"
         "       Last Seen: never\n"
         "\n"
         "    LoRaWAN Info:\n"
         "\n"
         "     AppEUI: " + eui + "\n"
         "     DevEUI: " + dev_eui + "\n"
         "    DevAddr: " + addr + "\n"
         "     AppKey: <nil>\n"
         "    AppSKey: " + app_s_key + "\n"
         "    NwkSKey: " + nwk_s_key + "\n"
         "     FCntUp: 0\n"
         "   FCntDown: 0\n"
         "    Options: FCntCheckEnabled, 16BitFCnt\n";
}

TEST_F(DevicesInfo, EveryLayout) {
  struct Case {
    std::vector<std::string> flags;
    std::string text;
  };
  const std::string hex = ABPText(kAppEUI, kDevEUI, kDevAddr, kAppSKey, kNwkSKey);
  // A name other than msb or lsb, here "HEX" and "c", gives plain hex and no error. The msb bytes
  // keep the order of the hex text and the lsb bytes reverse it: address 26001ADA becomes 26 00 1A
  // DA in msb and DA 1A 00 26 in lsb.
  const std::vector<Case> cases = {
      {{}, hex},
      {{"--format", "hex"}, hex},
      {{"--format", "HEX"}, hex},
      {{"--format", "c"}, hex},
      {{"--format", "msb"},
       ABPText("{0x70, 0xB3, 0xD5, 0x7E, 0xF0, 0x00, 0x00, 0x24} (msb first)",
               "{0x00, 0x01, 0xD5, 0x44, 0xB2, 0x93, 0x6F, 0xCE} (msb first)", "{0x26, 0x00, 0x1A, 0xDA} (msb first)",
               "{0x9B, 0x4E, 0x2C, 0x7A, 0x1F, 0x3D, 0x50, 0x68, 0xB2, 0xD4, 0xF6, 0xA8, 0xC0, 0xE1, 0xA3, 0xB5} "
               "(msb first)",
               "{0xC7, 0xF1, 0xA3, 0xE5, 0x09, 0x2B, 0x4D, 0x6F, 0x8A, 0x0C, 0x2E, 0x4B, 0x6D, 0x8F, 0x1A, 0x3C} "
               "(msb first)")},
      {{"--format", "lsb"},
       ABPText("{0x24, 0x00, 0x00, 0xF0, 0x7E, 0xD5, 0xB3, 0x70} (lsb first)",
               "{0xCE, 0x6F, 0x93, 0xB2, 0x44, 0xD5, 0x01, 0x00} (lsb first)", "{0xDA, 0x1A, 0x00, 0x26} (lsb first)",
               "{0xB5, 0xA3, 0xE1, 0xC0, 0xA8, 0xF6, 0xD4, 0xB2, 0x68, 0x50, 0x3D, 0x1F, 0x7A, 0x2C, 0x4E, 0x9B} "
               "(lsb first)",
               "{0x3C, 0x1A, 0x8F, 0x6D, 0x4B, 0x2E, 0x0C, 0x8A, 0x6F, 0x4D, 0x2B, 0x09, 0xE5, 0xA3, 0xF1, 0xC7} "
               "(lsb first)")},
  };
  for (const Case& c : cases) {
    // The first case has no flags, so there is no second element to read as the layout name.
    SCOPED_TRACE(c.flags.empty() ? "default" : c.flags[1]);
    RunResult r = Info(ABPDevice("test"), c.flags);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The log line keeps the AppEUI in plain hex even when the device text is printed in msb or
    // lsb.
    EXPECT_THAT(r.out, HasSubstr("  INFO Using Application                        AppEUI=70B3D57EF0000024 AppID=test\n"));
    EXPECT_THAT(r.out, HasSubstr("  INFO Found device"));
    // Matching the end, not just a part, also proves that a device without attributes prints
    // nothing after its options.
    EXPECT_THAT(r.out, EndsWith(c.text));
  }
}

TEST_F(DevicesInfo, OTAADeviceBeforeItsJoinHasNoAddressOrSessionKeysInAnyLayout) {
  for (const std::string layout : {"hex", "msb", "lsb"}) {
    SCOPED_TRACE(layout);
    RunResult r = Info(OTAADevice("test"), {"--format", layout});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A missing value is the bare word in each layout, without braces or a "(msb first)" suffix.
    EXPECT_THAT(r.out, HasSubstr("    DevAddr: <nil>\n"));
    EXPECT_THAT(r.out, HasSubstr("    AppSKey: <nil>\n"));
    EXPECT_THAT(r.out, HasSubstr("    NwkSKey: <nil>\n"));
    // The AppKey is the one key such a device already has. Its text depends on the layout, so the
    // test only rules out that it reads as missing.
    EXPECT_THAT(r.out, Not(HasSubstr("     AppKey: <nil>")));
    EXPECT_THAT(r.out, HasSubstr("    Options: FCntCheckEnabled, 32BitFCnt\n"));
  }
}

// A device this tool made ABP holds an all-zero AppKey; zero keys,
// addresses and EUIs read "<nil>" whatever the layout's name.
TEST_F(DevicesInfo, PresentButAllZeroValuesAreNilInEveryLayout) {
  ::handler::Device d = ABPDevice("test");
  auto* lora = d.mutable_lorawan_device();
  // The count constructor is needed here: a string built from a literal would stop at the first
  // zero byte and come out empty, which is not a present value of full length.
  const std::string zero16(16, '\0');
  lora->set_app_key(zero16);
  lora->set_app_s_key(zero16);
  lora->set_nwk_s_key(zero16);
  lora->set_dev_addr(std::string(4, '\0'));
  lora->set_app_eui(std::string(8, '\0'));
  for (const std::string layout : {"hex", "msb", "lsb", "HEX", "c", ""}) {
    SCOPED_TRACE(layout);
    // Joining flag and value with "=" lets the empty layout name reach the command as an explicit
    // empty value.
    RunResult r = Info(d, {"--format=" + layout});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The DevEUI is left as it was, and its text changes with the layout, so only its label is
    // matched.
    EXPECT_THAT(r.out, HasSubstr("     AppEUI: <nil>\n"
                                 "     DevEUI: "));
    EXPECT_THAT(r.out, HasSubstr("    DevAddr: <nil>\n"
                                 "     AppKey: <nil>\n"
                                 "    AppSKey: <nil>\n"
                                 "    NwkSKey: <nil>\n"));
  }
}

TEST_F(DevicesInfo, OptionalParts) {
  ::handler::Device d = OnJoinTemplate("test");
  // Only the latitude is set, yet the location line is printed with a longitude of 0.000000. The
  // nearest float to 52.37 is slightly below it, hence 52.369999 at six decimals.
  d.set_latitude(52.37f);
  (*d.mutable_attributes())["room"] = "kitchen";
  (*d.mutable_attributes())["empty"] = "";
  auto* lora = d.mutable_lorawan_device();
  // Nanoseconds since the Unix epoch: 1488459909.5 seconds is 13:05:09.5 UTC on 2 March 2017,
  // shown as 14:05:09.5 in Amsterdam winter time, with the trailing zeros of the fraction dropped.
  lora->set_last_seen(1488459909500000000);
  // The two counters differ so that swapping them would be noticed.
  lora->set_f_cnt_up(42);
  lora->set_f_cnt_down(7);
  lora->set_disable_f_cnt_check(true);
  lora->set_app_key(std::string(16, '\0'));  // present, all zero
  // The time zone is fixed because last seen is printed in local time; otherwise the result would
  // depend on the machine.
  RunResult r = Info(d, {}, {.env = {{"TZ", "Europe/Amsterdam"}}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("       Device ID: test\n"
                               "     Description: Device template for on-join registrations for 70B3D57EF0000024\n"
                               "        Location: 52.369999,0.000000\n"
                               "       Last Seen: 2017-03-02 14:05:09.5 +0100 CET\n"));
  EXPECT_THAT(r.out, HasSubstr("     DevEUI: register on join\n"));
  EXPECT_THAT(r.out, HasSubstr("     AppKey: <nil>\n"));
  EXPECT_THAT(r.out, HasSubstr("     FCntUp: 42\n   FCntDown: 7\n    Options: FCntCheckDisabled, 32BitFCnt\n"));
  // "room" follows the heading directly and ends the output, so the attribute with the empty value
  // is left out.
  EXPECT_THAT(r.out, EndsWith("\n Attributes:\n                room: kitchen\n"));

  ::handler::Device bare;
  // With no LoRaWAN part set, the text stops after the two IDs: no last seen line and no LoRaWAN
  // section.
  bare.set_app_id(kAppID);
  bare.set_dev_id("test");
  RunResult other = Info(bare);
  ASSERT_EQ(other.status, 0) << other.out << other.err;
  // The 28 spaces pad the 12 characters of the message to the 40 columns of a log message.
  EXPECT_THAT(other.out, EndsWith("Found device" + std::string(28, ' ') + "\n\n  Application ID: test\n       Device ID: test\n"));
}

TEST_F(DevicesInfo, Failures) {
  StartHandler();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // An OK answer is never meant to be delivered: it marks a case that must fail on its arguments
    // before the Handler is called.
    Answer answer;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"not found",
       {"devices", "info", "test"},
       Answer::Error(grpc::StatusCode::NOT_FOUND, "device test not found"),
       {"Could not get existing device.", "device test not found"}},
      {"permission denied",
       {"devices", "info", "test"},
       Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "not your application"),
       {"Could not get existing device.", "not your application"}},
      {"invalid device ID", {"devices", "info", "a"}, Answer::Ok(), {"Device ID not valid"}},
      {"no device ID", {"devices", "info"}, Answer::Ok(), {"Invalid number of arguments to command \"vynctl devices info\""}},
      {"two device IDs",
       {"devices", "info", "test", "other"},
       Answer::Ok(),
       {"Invalid number of arguments to command \"vynctl devices info\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    handler.calls.On("GetDevice", c.answer);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Both streams are searched together, so the test does not fix which one carries a given
    // failure.
    for (const std::string& line : c.lines) EXPECT_THAT(r.out + r.err, HasSubstr(line));
    EXPECT_THAT(r.out, Not(HasSubstr("Found device")));
    if (c.answer.status.ok()) {
      EXPECT_TRUE(handler.calls.Calls().empty());
    }
  }
}

TEST_F(DevicesInfo, LowerCasesTheDeviceID) {
  StartHandler();
  handler.calls.On("GetDevice", Answer::Reply(ABPDevice("test")));
  RunResult r = Run({"devices", "info", "TeSt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The request is checked because the output proves nothing here: the scripted answer holds
  // "test" whatever ID was asked for.
  EXPECT_EQ(handler.calls.CallsTo("GetDevice")[0].Request<::handler::DeviceIdentifier>().dev_id(), "test");
}

}  // namespace
}  // namespace vyn::testing
