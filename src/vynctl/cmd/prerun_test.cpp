// The root and `devices` pre-run steps in-process: where the log goes, and
// the login and application that the device commands need.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "testing/accountserver/accountserver.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/execute.h"
#include "vynctl/cmd/root.h"
#include "vynctl/util/identity.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes a command that only logs a line through the shared ctx, so the line shows where the
// pre-run step sent the log.
Command Probe(std::string use) {
  Command c;
  c.use = std::move(use);
  c.run = [](Invocation&) { ctx->Info("probe ran"); };
  return c;
}

// Plain console lines: no colour whatever terminal the tests run in.
const bool kPlainConsole = [] {
  ::setenv("TERM", "dumb", 1);
  ::unsetenv("COLORTERM");
  // The initialiser runs before main, so the environment is set before the first handler is built.
  return true;
}();

struct Output {
  std::string out, err;
};

// Collects what one in-process run writes. Both captures must be ended before the next call, since
// gtest allows one at a time per stream.
Output Capture(Tree& tree, const std::vector<std::string>& args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Execute(tree, args);
  Output o;
  o.out = ::testing::internal::GetCapturedStdout();
  o.err = ::testing::internal::GetCapturedStderr();
  return o;
}

TEST(RootPreRun, DeviceExportsLogOnStandardErrorEverythingElseOnStandardOutput) {
  Tree tree(RootCommand());
  // This group has no pre-run step of its own, so RootPreRun is the nearest one and no login is
  // needed.
  tree.Add("", Command{.use = "devices"});
  tree.Add("devices", Probe("export"));
  tree.Add("devices", Probe("export-all"));
  tree.Add("devices", Probe("list"));
  ASSERT_EQ(tree.Build(), "");
  for (const char* name : {"export", "export-all"}) {
    SCOPED_TRACE(name);
    Output o = Capture(tree, {"devices", name});
    EXPECT_THAT(o.err, HasSubstr("  INFO probe ran"));
    EXPECT_THAT(o.out, Not(HasSubstr("probe ran")));
  }
  Output o = Capture(tree, {"devices", "list"});
  EXPECT_THAT(o.out, HasSubstr("  INFO probe ran"));
  EXPECT_THAT(o.err, Not(HasSubstr("probe ran")));
}

// Puts a probe into the real devices group, so that group's pre-run step runs against a local
// account server and a private data directory.
class DevicesPreRunTest : public ::testing::Test {
 protected:
  // The process ID keeps test processes that run side by side apart; a leftover directory of a
  // reused ID is cleared first.
  DevicesPreRunTest()
      : dir_(fs::path(::testing::TempDir()) / ("devices_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string problems;
    tree_ = BuildTree(&problems);
    tree_->Add("devices", Probe("probe"));
    // The probe was added after BuildTree, so the tree is built again to take it in.
    problems += tree_->Build();
    EXPECT_EQ(problems, "");
    util::ResetSession();
  }
  ~DevicesPreRunTest() override {
    util::ResetSession();
    fs::remove_all(dir_);
  }
  std::vector<std::string> Args(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"devices", "probe", "--auth-server", server_.URL(),
                                     "--data", dir_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // The token file's name must come from the same URL that Args passes, or the run finds no login.
  // The far expiry keeps the token current.
  void LogIn() {
    std::ofstream(dir_ / (util::ServerKey(server_.URL()) + ".token"))
        << R"({"access_token":"t","expiry":"2099-01-01T00:00:00Z"})";
  }

  testing::AccountServer server_;
  fs::path dir_;
  std::unique_ptr<Tree> tree_;
};

TEST_F(DevicesPreRunTest, LogsTheApplicationInUse) {
  LogIn();
  std::ofstream(dir_ / "app") << "id: test\neui: 70B3D57EF0000024\n";
  Output o = Capture(*tree_, Args());
  EXPECT_THAT(o.out, HasSubstr("  INFO Using Application                        AppEUI=70B3D57EF0000024 AppID=test\n"));
  EXPECT_THAT(o.out, HasSubstr("probe ran"));
  // The flags bind the settings and win over the application file.
  o = Capture(*tree_, Args({"--app-id", "other", "--app-eui", "0102030405060708"}));
  EXPECT_THAT(o.out, HasSubstr("AppEUI=0102030405060708 AppID=other"));
}

// Death tests see standard error only, so the console log goes there too.
TEST_F(DevicesPreRunTest, EndsTheRunWithoutLogin) {
  // The block runs in a child process, so swapping the buffer of std::cout leaves the parent's
  // stream alone.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        Execute(*tree_, Args());
      },
      ::testing::ExitedWithCode(1),
      HasSubstr("FATAL No account information found. Please login with vynctl user login [access code]"));
}

TEST_F(DevicesPreRunTest, EndsTheRunWithoutApplication) {
  LogIn();
  // With a token but no application file, the login check passes and the application check ends
  // the run.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        Execute(*tree_, Args());
      },
      ::testing::ExitedWithCode(1), HasSubstr("FATAL Invalid appID in config file."));
}

}  // namespace
}  // namespace vyn::cmd
