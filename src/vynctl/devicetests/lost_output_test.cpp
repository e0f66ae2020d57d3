// A run whose standard output did not take what it printed (a full device,
// a closed descriptor, a reader gone) ends with status 1 and a fatal line on
// standard error, though its Handler calls succeeded.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr char kFatal[] = " FATAL Could not write to standard output       error=write standard output: ";

class LostOutput : public NetworkKit {};

TEST_F(LostOutput, EndsTheRunWithAFatalLineOnStandardError) {
  ::handler::Application app;
  app.set_app_id(kAppID);
  app.set_payload_format("custom");
  app.set_decoder("function Decoder(b, p) { return {}; }");
  handler.calls.On("GetDevice", Answer::Reply(OTAADevice("test")));
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({ABPDevice("test")})));
  handler.calls.On("GetApplication", Answer::Reply(app));
  handler.calls.On("SetDevice", Answer::Ok());
  StartHandler();

  struct Command {
    std::vector<std::string> args;
    std::string call;  // the Handler call the run made before its output was lost
  };
  const Command commands[] = {
      {{"devices", "info", "test"}, "GetDevice"},
      {{"devices", "list"}, "GetDevicesForApplication"},
      {{"applications", "pf"}, "GetApplication"},
      // Its only output is the log line with the removed key.
      {{"devices", "convert-to-abp", "test"}, "SetDevice"},
  };
  for (const Command& command : commands) {
    for (const LostStdout& lost : LostStdoutCases()) {
      SCOPED_TRACE(command.args[0] + " " + command.args[1] + ", " + lost.name);
      handler.calls.ClearCalls();
      RunResult r = Run(command.args, lost.options);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_THAT(r.err, HasSubstr(kFatal + lost.reason + "\n"));
      EXPECT_THAT(r.out, IsEmpty());
      // The run did its work all the same.
      EXPECT_EQ(handler.calls.CallsTo(command.call).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace vyn::testing
