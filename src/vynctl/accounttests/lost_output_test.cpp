// A run whose standard output did not take what it printed (a full device,
// a closed descriptor, a reader gone) ends with status 1 and a fatal line on
// standard error, whichever command printed: account commands, the local
// configuration and the help text.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::StdoutMode;

class LostOutput : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }
};

TEST_F(LostOutput, EndsTheRunWithAFatalLineOnStandardError) {
  server.On("GET", "/api/v2/applications", Reply::JSON(200, R"([{"id":"test","name":"Test application"}])"));
  server.On("GET", "/api/v2/gateways/gw1", Reply::JSON(200, R"({"id":"gw1","frequency_plan":"EU"})"));
  const std::vector<std::string> commands[] = {
      {"applications", "list"},
      {"gateways", "info", "gw1"},
      {"config"},
      {"devices", "--help"},
  };
  for (const std::vector<std::string>& args : commands) {
    for (const testing::LostStdout& lost : testing::LostStdoutCases()) {
      SCOPED_TRACE(args[0] + " " + args.back() + ", " + lost.name);
      auto r = Run(args, lost.options);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_THAT(r.err, HasSubstr(" FATAL Could not write to standard output       error=write standard output: " +
                                   lost.reason + "\n"));
      EXPECT_THAT(r.out, IsEmpty());
    }
  }
}

TEST_F(LostOutput, AnOutputTakenWholeIsNoFailure) {
  server.On("GET", "/api/v2/applications", Reply::JSON(200, R"([{"id":"test","name":"Test application"}])"));
  auto r = Run({"applications", "list"}, {.stdout_mode = StdoutMode::kFile, .stdout_file = "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, IsEmpty());
}

}  // namespace
}  // namespace vyn::acmdtest
