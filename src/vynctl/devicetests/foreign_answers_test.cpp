// The commands that fetch a record, change it and send it back whole check
// that the Handler answered with the record asked for: an answer holding
// another device or application (or none) ends the run before anything is
// sent, so that no other record is rewritten in its place.
#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

::handler::Device Named(const std::string& app_id, const std::string& dev_id) {
  ::handler::Device d = RegisteredDevice();
  // The rest stays as a registered device, so the two IDs are the one reason the record can be
  // refused.
  d.set_app_id(app_id);
  d.set_dev_id(dev_id);
  return d;
}

::handler::Application ApplicationNamed(const std::string& app_id) {
  ::handler::Application app;
  app.set_app_id(app_id);
  // Format and key make the record look like an application in use, so its ID alone makes it
  // wrong; the empty record is a case of its own.
  app.set_payload_format("custom");
  app.set_register_on_join_access_key("vyn-onjoin-key");
  return app;
}

// Both writes are scripted to succeed. A record that slipped past the check would then show up as
// a recorded SetDevice or SetApplication call, not be hidden behind some other error.
class ForeignAnswers : public DeviceWriteTest {
 protected:
  ForeignAnswers() {
    handler.calls.On("SetDevice", Answer::Ok());
    handler.calls.On("SetApplication", Answer::Ok());
  }
  // Nothing was written, nor asked after the answer.
  void ExpectNothingSent() {
    // These look at every call recorded so far, so a test that runs several commands has to clear
    // the calls before each one.
    EXPECT_THAT(handler.calls.CallsTo("SetDevice"), IsEmpty());
    EXPECT_THAT(handler.calls.CallsTo("SetApplication"), IsEmpty());
    EXPECT_THAT(handler.calls.CallsTo("GetDevAddr"), IsEmpty());
  }
};

TEST_F(ForeignAnswers, AnotherDeviceIsNeverSentBack) {
  struct Answered {
    const char* name;
    ::handler::Device device;
    std::string error;
  };
  // The record asked for is device "test" of application "test". The first two answers have one
  // wrong ID each, so a check that compared only the device or only the application would let one
  // of them through.
  const Answered answers[] = {
      {"another device", Named(kAppID, "other"),
       R"(the Handler answered with device "other" of application "test" instead of device "test" of application "test")"},
      {"another application", Named("other-app", "test"),
       R"(the Handler answered with device "test" of application "other-app" instead of device "test" of application "test")"},
      {"an empty record", ::handler::Device(),
       R"(the Handler answered with device "" of application "" instead of device "test" of application "test")"},
  };
  const std::vector<std::string> commands[] = {
      {"devices", "set", "test", "--fcnt-up", "0"},
      {"devices", "personalize", "test"},
      {"devices", "convert-to-abp", "test"},
  };
  for (const Answered& answer : answers) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(answer.name) + ": " + args[1]);
      handler.calls.ClearCalls();
      // Scripting a method again replaces its earlier answer, while ClearCalls drops only the
      // recorded calls, so the write answers from the constructor stay in force.
      handler.calls.On("GetDevice", Answer::Reply(answer.device));
      RunResult r = Run(args);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_THAT(r.out, HasSubstr(" FATAL Could not get existing device."));
      EXPECT_THAT(r.out, HasSubstr(answer.error));
      EXPECT_THAT(r.out, Not(HasSubstr("Updated device")));
      EXPECT_THAT(r.out, Not(HasSubstr("Remove device AppKey")));
      ExpectNothingSent();
    }
  }
}

TEST_F(ForeignAnswers, AListHoldingADeviceOfAnotherApplicationConvertsNothing) {
  ::handler::Device mine = RegisteredDevice();
  ::handler::Device foreign = Named("other-app", "two");
  // The valid device comes first on purpose: a command that checked each device just before
  // converting it would already have sent this one. The whole list has to be checked before the
  // first write.
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({mine, foreign})));
  RunResult r = Run({"devices", "convert-all-to-abp"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(" FATAL Could not get existing device."));
  EXPECT_THAT(r.out, HasSubstr(R"(the Handler listed device "two" of application "other-app" among the devices )"
                               R"(of application "test")"));
  EXPECT_THAT(r.out, Not(HasSubstr("Remove device AppKey")));
  ExpectNothingSent();
}

TEST_F(ForeignAnswers, AnotherApplicationIsNeverSentBack) {
  struct Answered {
    const char* name;
    ::handler::Application app;
    std::string error;
  };
  const Answered answers[] = {
      {"another application", ApplicationNamed("other-app"),
       R"(the Handler answered with application "other-app" instead of application "test")"},
      {"an empty record", ::handler::Application(),
       R"(the Handler answered with application "" instead of application "test")"},
  };
  struct Command {
    std::vector<std::string> args;
    std::string fatal;
  };
  // The commands word the fatal line differently, but the error text naming both applications is
  // the same for all three.
  const Command commands[] = {
      {{"applications", "pf", "set", "cayennelpp"}, " FATAL Could not get existing application."},
      {{"applications", "pf", "set", "decoder"}, " FATAL Could not get existing application."},
      {{"devices", "register", "on-join", "prefix", kAppKey}, " FATAL Could not get Application from Handler"},
  };
  for (const Answered& answer : answers) {
    for (const Command& command : commands) {
      // Arguments 2 and 3 tell the commands apart ("set cayennelpp", "set decoder", "on-join
      // prefix"); argument 1 is "pf" for two of them.
      SCOPED_TRACE(std::string(answer.name) + ": " + command.args[2] + " " + command.args[3]);
      handler.calls.ClearCalls();
      handler.calls.On("GetApplication", Answer::Reply(answer.app));
      // A complete function waits on standard input, so a run that wrongly went on would have
      // something to save and could reach SetApplication.
      RunResult r = Run(command.args, {.stdin_text = "function Decoder(b, p) { return {}; }"});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_THAT(r.out, HasSubstr(command.fatal));
      EXPECT_THAT(r.out, HasSubstr(answer.error));
      // Ended before the function's template was shown.
      EXPECT_THAT(r.out, Not(HasSubstr("Write your Decoder here")));
      ExpectNothingSent();
    }
  }
}

}  // namespace
}  // namespace vyn::testing
