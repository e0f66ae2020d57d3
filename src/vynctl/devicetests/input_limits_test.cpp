// Standard input through the real binary: answers longer than anybody
// types and a payload function that does not end are refused before
// anything is sent, and a payload function file may be any file that ends
// (a pipe, /dev/stdin, a FIFO).
#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr size_t kLongestLine = 64 * 1024;
constexpr char kDecoder[] = "\n  function Decoder(bytes, port) { return { led: bytes[0] }; }\n";

class InputLimits : public DeviceWriteTest {
 protected:
  InputLimits() {
    ::handler::Application app;
    app.set_app_id(kAppID);
    handler.calls.On("GetApplication", Answer::Reply(app));
    handler.calls.On("SetApplication", Answer::Ok());
    handler.calls.On("DeleteApplication", Answer::Ok());
    handler.calls.On("DeleteDevice", Answer::Ok());
  }

  // Runs vynctl from a shell script that names it "$0".
  RunResult Shell(const std::string& script) const {
    return box.RunProgram("/bin/sh", {"-c", script, VynctlPath()});
  }

  // The decoder saved by the one SetApplication call of a run.
  std::string SavedDecoder() const {
    std::vector<::handler::Application> sets = Sent<::handler::Application>("SetApplication");
    EXPECT_EQ(sets.size(), 1u);
    return sets.empty() ? "" : sets[0].decoder();
  }
};

TEST_F(InputLimits, AConfirmationLongerThanAnyAnswerIsFatal) {
  const std::vector<std::string> commands[] = {{"devices", "delete", "test"}, {"applications", "unregister"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    handler.calls.ClearCalls();
    RunResult r = Run(args, {.stdin_text = std::string(kLongestLine + 1, 'y')});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("FATAL Could not read the answer"));
    EXPECT_THAT(r.out, HasSubstr("error=the input line is longer than 65536 bytes"));
    EXPECT_THAT(handler.calls.Calls(), IsEmpty());
    EXPECT_THAT(discovery.calls.Calls(), IsEmpty());
  }
  // The longest line there is still is an answer.
  std::string longest = "yes";
  longest.resize(kLongestLine, ' ');
  RunResult r = Run({"devices", "delete", "test"}, {.stdin_text = longest + "\n"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(Methods(), ElementsAre("DeleteDevice"));
}

TEST_F(InputLimits, AFunctionOnStandardInputStopsAtTheLimitOfAFile) {
  RunResult r = Shell("exec \"$0\" applications pf set decoder </dev/zero");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("FATAL Could not read function from STDIN."));
  EXPECT_THAT(r.out, HasSubstr("error=the function is longer than 16777216 bytes"));
  EXPECT_THAT(handler.calls.CallsTo("SetApplication"), IsEmpty());
}

// Typed on a terminal, the function ends at the Ctrl+D however long it is,
// and the answer typed after it stays for the question.
TEST_F(InputLimits, ATypedFunctionEndsAtTheEndOfFileCharacter) {
  std::string typed;
  for (int line = 0; line < 4; ++line) typed += "// " + std::string(3000, 'x') + "\n";
  RunResult r = Run({"applications", "pf", "set", "decoder"}, {.stdin_text = typed + "\x04n\n", .terminal = true});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(SavedDecoder(), typed.substr(0, typed.size() - 1));
  EXPECT_THAT(r.out, HasSubstr("Do you want to test the payload format? (Y/n)"));
  EXPECT_THAT(handler.calls.CallsTo("DryUplink"), IsEmpty());
}

TEST_F(InputLimits, AFunctionFileMayBeAnyFileThatEnds) {
  box.WriteFile("decoder.js", kDecoder);
  ASSERT_EQ(Shell("mkfifo fifo").status, 0);
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"a shell's process substitution", "exec /bin/bash -c 'exec \"$0\" applications pf set decoder <(cat decoder.js)' \"$0\""},
      {"/dev/stdin in a pipeline", "cat decoder.js | \"$0\" applications pf set decoder /dev/stdin"},
      {"a FIFO with a writer", "cat decoder.js >fifo & exec \"$0\" applications pf set decoder fifo"},
      {"a regular file", "exec \"$0\" applications pf set decoder decoder.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    RunResult r = Shell(c.script);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(SavedDecoder(), kDecoder);
    EXPECT_THAT(r.out, HasSubstr(std::string(":\n\n") + kDecoder + "\n\n"));
    EXPECT_THAT(r.out, HasSubstr("Updated application"));
  }
}

TEST_F(InputLimits, AFunctionFileThatDoesNotEndStopsAtTheLimit) {
  RunResult r = Run({"applications", "pf", "set", "decoder", "/dev/zero"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("FATAL Could not read function file"));
  EXPECT_THAT(r.out, HasSubstr("read /dev/zero: the file is larger than 16777216 bytes"));
  EXPECT_THAT(handler.calls.CallsTo("SetApplication"), IsEmpty());
}

}  // namespace
}  // namespace vyn::testing
