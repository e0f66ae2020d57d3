// `devices personalize` against the fake Handler: the DevAddr request, the
// whole device sent back, generated and given keys, and every failure.
#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Both keys are 16 bytes written as 32 upper-case hex digits. The case matters: they are compared
// with the printed keys, which are in upper case even if the user typed lower case.
constexpr char kNwkSKey[] = "C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C";
constexpr char kAppSKey[] = "9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5";
constexpr char kDevAddr[] = "26001ADA";

// `stored` after personalisation with those keys.
::handler::Device Personalized(::handler::Device d, const std::string& nwk_s_key, const std::string& app_s_key) {
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  // `d` is a copy of the stored record, and only the fields set from here on change. The rest,
  // such as EUIs and constraints, must come back as it was stored.
  lora->set_app_key(std::string(16, '\0'));
  lora->set_dev_addr(Raw(kDevAddr));
  lora->set_nwk_s_key(Raw(nwk_s_key));
  lora->set_app_s_key(Raw(app_s_key));
  // The frame counters belong to the session, so new session keys go with counters that start at
  // 0.
  lora->set_f_cnt_up(0);
  lora->set_f_cnt_down(0);
  return d;
}

::lorawan::DevAddrResponse Address() {
  ::lorawan::DevAddrResponse r;
  r.set_dev_addr(Raw(kDevAddr));
  return r;
}

class Personalize : public DeviceWriteTest {
 protected:
  // The answers for a run that succeeds. The constructor runs before SetUp in GoogleTest, so they
  // are in place by then; a test can replace one with a later On.
  Personalize() {
    handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice("")));
    handler.calls.On("GetDevAddr", Answer::Reply(Address()));
    handler.calls.On("SetDevice", Answer::Ok());
  }
};

// The stored device is read first, because its activation constraints go into the address request.
// They are split at the commas and "abp" is added at the end: "local,world" gives local, world,
// abp, and no constraints give just abp, without an empty entry. The ID "Test" is sent in lower
// case.
TEST_F(Personalize, AsksForAnAddressAndSendsTheWholeDeviceBack) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string constraints;
    std::vector<std::string> usage;
    bool nwk_generated, app_generated;
  };
  const Case cases[] = {
      {"keys generated, no constraints", {"test"}, "", {"abp"}, true, true},
      {"NwkSKey given, constraint local", {"Test", kNwkSKey}, "local", {"local", "abp"}, false, true},
      {"both given in lower case, two constraints",
       {"test", "c7f1a3e5092b4d6f8a0c2e4b6d8f1a3c", "9b4e2c7a1f3d5068b2d4f6a8c0e1a3b5"},
       "local,world",
       {"local", "world", "abp"},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice(c.constraints)));
    std::vector<std::string> args = {"devices", "personalize"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // Fixes the exact order and also makes sure that the [0] accesses below have an element to
    // read.
    ASSERT_THAT(Methods(), ElementsAreArray({"GetDevice", "GetDevAddr", "SetDevice"}));
    EXPECT_EQ(Sent<::handler::DeviceIdentifier>("GetDevice")[0].dev_id(), "test");
    const ::lorawan::DevAddrRequest request = Sent<::lorawan::DevAddrRequest>("GetDevAddr")[0];
    EXPECT_THAT(std::vector<std::string>(request.usage().begin(), request.usage().end()), ElementsAreArray(c.usage));
    for (const RecordedCall& call : handler.calls.Calls()) EXPECT_EQ(call.Metadata("token"), kScopedToken);

    ::handler::Device sent = Sent<::handler::Device>("SetDevice")[0];
    // A generated key can't be known beforehand, so it is taken from the record that was sent and
    // then looked for in the output. A given key is compared with the constant instead.
    const std::string nwk = c.nwk_generated ? Hex(sent.lorawan_device().nwk_s_key()) : std::string(kNwkSKey);
    const std::string app = c.app_generated ? Hex(sent.lorawan_device().app_s_key()) : std::string(kAppSKey);
    // 32 digits mean a full key of 16 bytes, which a comparison with the sent value itself would
    // not prove.
    ASSERT_EQ(nwk.size(), 32u);
    ASSERT_EQ(app.size(), 32u);
    ExpectSameRecord(sent, Personalized(RegisteredDevice(c.constraints), nwk, app));
    // Catches one random value being used for both keys. With a single generated key there is
    // nothing to compare.
    if (c.nwk_generated && c.app_generated) {
      EXPECT_NE(nwk, app);
    }

    EXPECT_EQ(r.out.find("Generating random NwkSKey...") != std::string::npos, c.nwk_generated);
    EXPECT_EQ(r.out.find("Generating random AppSKey...") != std::string::npos, c.app_generated);
    EXPECT_LT(r.out.find("Connecting with Handler..."), r.out.find("Requesting DevAddr for device..."));
    // The fields are printed in alphabetical order, which is why AppSKey and NwkSKey stand apart.
    EXPECT_THAT(r.out, HasSubstr("INFO Personalized device                      AppID=test AppSKey=" + app +
                                 " DevAddr=26001ADA DevID=test NwkSKey=" + nwk + "\n"));
  }
}

// The arguments are checked before the Handler is contacted, so no call may be recorded. The
// NwkSKey is one digit short with 31, and the AppSKey has the right length but ends in Z, so
// length and digits are both covered.
TEST_F(Personalize, BadArgumentsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{""}, "Device ID not valid: can not be empty"},
      {{"test", "C7F1A3E5092B4D6F8A0C2E4B6D8F1A3"}, "Invalid NwkSKey: "},
      {{"test", kNwkSKey, "9B4E2C7A1F3D5068B2D4F6A8C0E1A3BZ"}, "Invalid AppSKey: "},
      {{"test", kNwkSKey, kAppSKey, "extra"}, "Invalid number of arguments to command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"devices", "personalize"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.line));
    EXPECT_THAT(handler.calls.Calls(), ::testing::IsEmpty());
  }
}

// `other` has no LoRaWAN part because mutable_lorawan_device, which would create it, is not
// called. The command must stop after the lookup, before it asks for an address.
TEST_F(Personalize, DeviceWithoutLoRaWANRecordIsNotSentBack) {
  ::handler::Device other;
  other.set_app_id(kAppID);
  other.set_dev_id("test");
  handler.calls.On("GetDevice", Answer::Reply(other));
  RunResult r = Run({"devices", "personalize", "test"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("FATAL Device is not a LoRaWAN device: it cannot be personalized"));
  EXPECT_THAT(Methods(), ElementsAreArray({"GetDevice"}));
}

// Each row names a method, the message for its refusal, and the calls up to and including that
// method, so nothing may follow a refused call. The first lambda sets up answers that succeed, the
// second makes the run.
TEST_F(Personalize, HandlerFailures) {
  ExpectRefusals(
      {
          {"GetDevice", "Could not get existing device.", {"GetDevice"}},
          {"GetDevAddr", "Could not request device address", {"GetDevice", "GetDevAddr"}},
          {"SetDevice", "Could not update Device", {"GetDevice", "GetDevAddr", "SetDevice"}},
      },
      [&] {
        handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice()));
        handler.calls.On("GetDevAddr", Answer::Reply(Address()));
        handler.calls.On("SetDevice", Answer::Ok());
      },
      [&] { return Run({"devices", "personalize", "test"}); });
}

}  // namespace
}  // namespace vyn::testing
