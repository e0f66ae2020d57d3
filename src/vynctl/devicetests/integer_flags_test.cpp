// The integer flags of the device and downlink commands through the real
// binary: text that is no integer of the flag's kind ends the run with the
// flag parse error before anything is looked up or sent, and the values
// at the bounds of the kind keep what each command does with them.
#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class IntegerFlags : public DeviceWriteTest {
 protected:
  IntegerFlags() {
    handler.calls.On("GetDevice", Answer::Reply(RegisteredDevice()));
    handler.calls.On("SetDevice", Answer::Ok());
    handler.calls.On("SimulateUplink", Answer::Ok());
  }
};

TEST_F(IntegerFlags, TextThatIsNoIntegerOfTheKindIsAFlagError) {
  struct Case {
    std::vector<std::string> command;
    std::string flag;
    std::string value;
  };
  const std::vector<std::string> set = {"devices", "set", "test"};
  const std::vector<std::string> simulate = {"devices", "simulate", "test", "0102"};
  const std::vector<std::string> downlink = {"downlink", "test", "0a"};
  const Case cases[] = {
      {set, "fcnt-up", "99999999999999999999999"},
      {set, "fcnt-up", "9223372036854775808"},
      {set, "fcnt-up", "-9223372036854775809"},
      {set, "fcnt-up", " 5"},
      {set, "fcnt-up", "5 "},
      {set, "fcnt-up", "0x1FFFFFFFFFFFFFFFF"},
      {set, "fcnt-up", "019"},
      {set, "fcnt-down", "18446744073709551616"},
      {set, "fcnt-down", "1e3"},
      {set, "altitude", "9223372036854775808"},
      {set, "altitude", "-3.5"},
      {simulate, "port", "18446744073709551616"},
      {simulate, "port", "-1"},
      {simulate, "port", " 1"},
      {downlink, "fport", "99999999999999999999"},
      {downlink, "fport", "+-1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {"--" + c.flag, c.value});
    SCOPED_TRACE(::testing::PrintToString(args));
    handler.calls.ClearCalls();
    discovery.calls.ClearCalls();
    account.ClearRequests();
    RunResult r = Run(args);
    const std::string error = "invalid flag value: Could not convert: --" + c.flag + " = " + c.value;
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, error + "\n");
    EXPECT_THAT(r.err, HasSubstr("Error: " + error + "\n"));
    EXPECT_THAT(handler.calls.Calls(), IsEmpty());
    EXPECT_THAT(discovery.calls.Calls(), IsEmpty());
    EXPECT_THAT(account.Requests(), IsEmpty());
  }
  RunResult empty = Run({"devices", "set", "test", "--fcnt-up="});
  EXPECT_EQ(empty.status, 255);
  EXPECT_EQ(empty.out, "invalid flag value: --fcnt-up: 1 required INT missing\n");
  EXPECT_THAT(handler.calls.Calls(), IsEmpty());
}

// Inside 64 bits the frame counters still take their low 32 bits.
TEST_F(IntegerFlags, FrameCountersAtTheBoundsOf64Bits) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"9223372036854775807", 4294967295u},
      {"-9223372036854775808", 0},
      {"4294967296", 0},
      {"-4294967295", 1},
  };
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(value);
    handler.calls.ClearCalls();
    RunResult r = Run({"devices", "set", "test", "--fcnt-up", value, "--fcnt-down=" + value});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_THAT(Methods(), ElementsAre("GetDevice", "SetDevice"));
    ::handler::Device expected = RegisteredDevice();
    expected.mutable_lorawan_device()->set_f_cnt_up(want);
    expected.mutable_lorawan_device()->set_f_cnt_down(want);
    ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], expected);
  }
}

// Values of the kind that do not fit the field are the commands' own
// refusals, as before.
TEST_F(IntegerFlags, ValuesOfTheKindBeyondTheFieldKeepTheirRefusals) {
  RunResult altitude = Run({"devices", "set", "test", "--altitude", "-9223372036854775808"});
  EXPECT_EQ(altitude.status, 1);
  EXPECT_THAT(altitude.out, HasSubstr("FATAL Invalid altitude: -9223372036854775808 does not fit in 32 bits"));
  EXPECT_THAT(handler.calls.Calls(), IsEmpty());

  RunResult port = Run({"devices", "simulate", "test", "0102", "--port", "18446744073709551615"});
  EXPECT_EQ(port.status, 0);
  EXPECT_THAT(port.out, HasSubstr("ERROR Failed to read port flag"));
  EXPECT_THAT(handler.calls.Calls(), IsEmpty());
}

}  // namespace
}  // namespace vyn::testing
