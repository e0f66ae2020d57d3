// How a run ends and what it leaves behind: flags bound to settings by value
// (a second run in the same process sees none of the first run's flags), a
// fatal line that ends the run with status 1 and everything written before
// it, and argument counts refused with the argument-count line and usage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "common/handlers/cli/handler.h"
#include "testing/harness/harness.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/execute.h"
#include "vynctl/util/known_settings.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vyn::testing::Sandbox;

class RunsTest : public ::testing::Test {
 protected:
  RunsTest() : tree_(Command{.use = "vynctl"}) {
    Command with_flag{.use = "with-flag"};
    with_flag.flags = {{.name = "app-id", .help = "The app ID to use", .setting = &util::setting::kAppID}};
    with_flag.run = [this](Invocation&) { seen_ = util::GetString(util::setting::kAppID); };
    tree_.Add("", with_flag);
    Command without{.use = "without"};
    without.run = [this](Invocation&) { seen_ = util::GetString(util::setting::kAppID); };
    tree_.Add("", without);
    Command fails{.use = "fails"};
    fails.run = [](Invocation&) {
      ctx = log::Wrap(cli::Handler::New(std::cout, [](std::string_view) { return std::string(); }));
      // Buffered and not flushed: only the exit path writes it out.
      std::cout << "written before the fatal line\n";
      log::Fatal(ctx, "Could not do it", errors::New("refused"));
    };
    tree_.Add("", fails);
    EXPECT_EQ(tree_.Build(), "");
  }
  ~RunsTest() override { util::Global().ClearFlags(); }

  Tree tree_;
  std::string seen_;
};

TEST_F(RunsTest, ASecondRunSeesNoneOfTheFirstRunsFlags) {
  ASSERT_EQ(Execute(tree_, {"with-flag", "--app-id", "first-app"}), 0);
  EXPECT_EQ(seen_, "first-app");
  ASSERT_EQ(Execute(tree_, {"without"}), 0);
  EXPECT_EQ(seen_, "");
  ASSERT_EQ(Execute(tree_, {"with-flag"}), 0);
  EXPECT_EQ(seen_, "");
}

TEST_F(RunsTest, AFatalLineEndsTheRunWithStatusOneAndItsOutputWritten) {
  // The same path in the child that the death test starts (a new process).
  const std::string out = std::string(VYN_BINARY_DIR) + "/runs_test_fatal_output.txt";
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        Execute(tree_, {"fails"});
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("written before the fatal line\n"));
  EXPECT_THAT(text.str(), HasSubstr("FATAL Could not do it"));
  EXPECT_THAT(text.str(), HasSubstr("error=refused"));
  std::remove(out.c_str());
}

TEST(ArgumentBounds, NoneUnboundedAndExact) {
  struct Case {
    ArgBounds bounds;
    size_t n;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{0, 0}, 0, true},          {{0, 0}, 1, false},         {{0, kNoMaximum}, 0, true},
      {{0, kNoMaximum}, 9, true}, {{2, kNoMaximum}, 1, false}, {{2, kNoMaximum}, 2, true},
      {{1, 1}, 1, true},          {{1, 1}, 2, false},         {{1, 4}, 0, false},
      {{1, 4}, 4, true},          {{1, 4}, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bounds.min << ".." << (c.bounds.max ? *c.bounds.max : -1) << " n=" << c.n);
    EXPECT_EQ(c.bounds.Accepts(c.n), c.accepted);
  }
}

TEST(ArgumentBounds, ACommandTakingNoArgumentsRefusesAnExtraOne) {
  Sandbox box;
  auto r = box.Run({"subscribe", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Invalid number of arguments to command \"vynctl subscribe\"\n\n"));
  EXPECT_THAT(r.err, HasSubstr("Usage:\n  vynctl subscribe [flags]"));
  // Refused before the command's work: no login was looked for.
  EXPECT_THAT(r.out, Not(HasSubstr("No account information found")));
}

TEST(ArgumentBounds, ACommandWithoutMaximumTakesExtraArguments) {
  Sandbox box;
  auto r = box.Run({"config", "extra", "words"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Invalid number of arguments")));
  EXPECT_THAT(r.out, HasSubstr("config file"));
}

}  // namespace
}  // namespace vyn::cmd
