// `devices delete` (the confirmation and its answers) and `devices simulate`
// (the uplink sent, and failures that end the run with status 0) against
// the fake Handler.
#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs `devices delete` and `devices simulate` through the fixture and compares exit status,
// printed lines and the calls the fake Handler recorded. Both fixtures script a success answer in
// their constructor, and a test that needs a failure replaces it. The tables run all their rows
// against one fake, so the recorded calls are cleared before a row whose calls are counted, while
// the scripted answers stay in force. The two commands differ on a Handler refusal: delete ends
// with status 1, simulate with status 0.
constexpr char kQuestion[] = "Are you sure you want to delete device test from application test?\n> ";

class DevicesDelete : public DeviceWriteTest {
 protected:
  DevicesDelete() { handler.calls.On("DeleteDevice", Answer::Ok()); }
  // The answers are the whole of standard input, so an empty string means end of input at the
  // first question. The ID is given as "Test" while the expected request and log line say "test",
  // so deleting rows also check the lower-casing.
  RunResult Delete(const std::string& answers) { return Run({"devices", "delete", "Test"}, {.stdin_text = answers}); }
};

TEST_F(DevicesDelete, Answers) {
  struct Case {
    const char* name;
    std::string answers;
    bool deleted;
    int questions;
  };
  const Case cases[] = {
      {"y", "y\n", true, 1},
      {"yes", "yes\n", true, 1},
      {"upper-case YES", "YES\n", true, 1},
      {"n", "n\n", false, 1},
      {"no", "No\n", false, 1},
      {"empty answer", "\n", false, 1},
      {"end of input", "", false, 1},
      {"asked again, then yes", "maybe\ny\n", true, 2},
      {"asked again, then end of input", "maybe\n", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    // Discovery calls are cleared too, because a declined row requires that none were made and an
    // earlier accepted row leaves some behind.
    discovery.calls.ClearCalls();
    RunResult r = Delete(c.answers);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    size_t asked = 0;
    // Counts the questions by searching again from one character past the last match; "maybe\ny\n"
    // must give 2.
    for (size_t at = r.out.find(kQuestion); at != std::string::npos; at = r.out.find(kQuestion, at + 1)) ++asked;
    EXPECT_EQ(asked, static_cast<size_t>(c.questions));
    EXPECT_EQ(r.out.find("When you make up your mind, please answer yes or no.") != std::string::npos,
              c.questions > 1);
    if (c.deleted) {
      EXPECT_THAT(Methods(), ElementsAre("DeleteDevice"));
      const auto ids = Sent<::handler::DeviceIdentifier>("DeleteDevice");
      ::handler::DeviceIdentifier want;
      want.set_app_id(kAppID);
      want.set_dev_id("test");
      ExpectSameRecord(ids[0], want);
      EXPECT_EQ(handler.calls.Calls()[0].Metadata("token"), kScopedToken);
      // The confirmation has to come before the search for the Handler, so declining costs no
      // network traffic.
      EXPECT_LT(r.out.find(kQuestion), r.out.find("Discovering Handler..."));
      EXPECT_THAT(r.out, HasSubstr("INFO Deleted device                           AppID=test DevID=test\n"));
    } else {
      EXPECT_THAT(handler.calls.Calls(), IsEmpty());
      EXPECT_THAT(discovery.calls.Calls(), IsEmpty()) << "the Handler is not even looked for";
      EXPECT_THAT(r.out, HasSubstr("INFO Not doing anything"));
      EXPECT_THAT(r.out, Not(HasSubstr("Deleted device")));
    }
  }
}

TEST_F(DevicesDelete, HandlerRefusals) {
  // The good answer is scripted again before each refusal, and the "y" gets the run past the
  // question; without it the Handler would not be called.
  ExpectRefusals({{"DeleteDevice", "Could not delete device.", {"DeleteDevice"}}},
                 [&] { handler.calls.On("DeleteDevice", Answer::Ok()); }, [&] { return Delete("y\n"); });
}

TEST_F(DevicesDelete, BadArgumentsAskNothing) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"devices", "delete"}, {"devices", "delete", "a", "b"}, {"devices", "delete", ""}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // A "y" is waiting on standard input, so a command that asked in spite of its bad arguments
    // would go on instead of stopping at end of input.
    RunResult r = Run(args, {.stdin_text = "y\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, Not(HasSubstr("Are you sure")));
    EXPECT_THAT(handler.calls.Calls(), IsEmpty());
  }
}

// --- simulate ----------------------------------------------------------------

::handler::SimulatedUplinkMessage Uplink(uint32_t port, const std::string& payload) {
  ::handler::SimulatedUplinkMessage m;
  m.set_app_id(kAppID);
  m.set_dev_id("test");
  m.set_port(port);
  m.set_payload(payload);
  return m;
}

class DevicesSimulate : public DeviceWriteTest {
 protected:
  DevicesSimulate() { handler.calls.On("SimulateUplink", Answer::Ok()); }
};

TEST_F(DevicesSimulate, SendsThePayload) {
  struct Case {
    std::vector<std::string> args;
    ::handler::SimulatedUplinkMessage want;
  };
  // Hexadecimal text becomes bytes, so "aBcD" is sent as AB CD whatever its case. Without a port
  // the uplink uses 1. An empty payload is valid, and "00" is one zero byte, built with a length
  // because a plain literal would end at the zero. 4294967295 is the largest port 32 bits can
  // hold.
  const Case cases[] = {
      {{"test", "0102", "--port", "5"}, Uplink(5, Raw("0102"))},
      {{"TEST", "aBcD"}, Uplink(1, Raw("ABCD"))},
      {{"test", ""}, Uplink(1, "")},
      {{"test", "00", "--port=4294967295"}, Uplink(4294967295u, std::string(1, '\0'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    handler.calls.ClearCalls();
    std::vector<std::string> args = {"devices", "simulate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_THAT(Methods(), ElementsAre("SimulateUplink"));
    ExpectSameRecord(Sent<::handler::SimulatedUplinkMessage>("SimulateUplink")[0], c.want);
    EXPECT_THAT(r.out, HasSubstr("INFO Simulated uplink sent"));
  }
}

TEST_F(DevicesSimulate, FailuresEndWithStatusZero) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
    // Tells input rejected locally, with no call, from a refusal by the Handler, with exactly one.
    bool called;
  };
  const Case cases[] = {
      {"odd digit count", {"test", "010"}, "ERROR Invalid Payload", false},
      {"no hexadecimal", {"test", "zz"}, "ERROR Invalid Payload", false},
      {"port beyond 32 bits", {"test", "0102", "--port", "4294967296"}, "ERROR Failed to read port flag", false},
      {"not found", {"test", "0102"}, "ERROR Simulate failed", true},
  };
  // Scripted for all rows, though only the last reaches it.
  handler.calls.On("SimulateUplink", Answer::Error(grpc::StatusCode::NOT_FOUND, "no such device"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    std::vector<std::string> args = {"devices", "simulate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.line));
    EXPECT_THAT(r.out, Not(HasSubstr("Simulated uplink sent")));
    EXPECT_EQ(handler.calls.Calls().size(), c.called ? 1u : 0u);
  }
  handler.calls.On("SimulateUplink", Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "not yours"));
  RunResult r = Run({"devices", "simulate", "test", "01"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("ERROR Simulate failed"));
  EXPECT_THAT(r.out, HasSubstr("not yours"));
}

TEST_F(DevicesSimulate, ArgumentErrorsEndWithStatusOne) {
  // A missing payload is an argument error with status 1, unlike the explicit empty payload that
  // SendsThePayload accepts.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"devices", "simulate", "test"}, {"devices", "simulate", "test", "01", "02"}, {"devices", "simulate", "", "01"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(handler.calls.Calls(), IsEmpty());
  }
}

}  // namespace
}  // namespace vyn::testing
