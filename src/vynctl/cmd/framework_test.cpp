// The command framework on a small tree of its own: which command a command
// line names, flags, aliases, hidden commands, pre-run steps and help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vynctl/cmd/context.h"
#include "vynctl/cmd/execute.h"
#include "vynctl/cmd/help.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What the steps of the test tree recorded. The leaf's run step overwrites every field except
// pre_runs, which grows with each run until a test resets the whole object.
struct Seen {
  std::string command;
  std::vector<std::string> args;
  std::vector<std::string> pre_runs;
  std::vector<std::string> list;
  std::string text;
  bool boolean = false;
  int64_t number = 0;
};

// Builds a small command tree whose steps write into seen_ instead of doing work. A test calls
// Run() and then looks at the status, seen_, the captured output and err_.
class FrameworkTest : public ::testing::Test {
 protected:
  // Root() runs before seen_ is constructed, as tree_ is declared first. That works because its
  // lambda only stores this and touches seen_ when a command is run.
  FrameworkTest() : tree_(Root()) {
    Command group;
    group.use = "applications";
    group.aliases = {"application"};
    group.short_help = "Manage applications";
    group.persistent_pre_run = [this](Invocation& c) { seen_.pre_runs.push_back("group:" + c.Path()); };
    group.persistent_flags = {{.name = "app-eui", .kind = FlagKind::TextList, .help = "EUIs"}};
    tree_.Add("", group);
    // The bounds are the least and greatest number of arguments, here exactly two. Leaves with
    // std::nullopt are not checked at all.
    tree_.Add("applications", Leaf("add [AppID] [Description]", {}, false, ArgBounds{2, 2}));
    tree_.Add("applications", Leaf("list", {"ls"}, false, std::nullopt));
    tree_.Add("", Leaf("secret", {}, true, std::nullopt));
    tree_.Add("", Leaf("config", {}, false, ArgBounds{0, kNoMaximum}));
    // Has neither a run step nor a pre-run step, so a leaf below it falls back to the pre-run step
    // of "applications".
    Command nested;
    nested.use = "collaborators";
    tree_.Add("applications", nested);
    tree_.Add("applications collaborators", Leaf("delete [AppID] [User]", {"remove"}, false, std::nullopt));
    tree_.Add("", HelpCommand(tree_));
    // Build() returns the text of what is wrong with the tree, and nothing when every command
    // found its parent.
    EXPECT_EQ(tree_.Build(), "");
  }

  Command Root() {
    Command root;
    root.use = "vynctl";
    root.short_help = "Control it";
    root.long_help = "vynctl controls it.";
    root.persistent_flags = {{.name = "mqtt-address", .default_value = "m:1883", .help = "Broker"},
                             {.name = "allow-insecure", .kind = FlagKind::Bool, .default_value = "false", .help = "Insecure"}};
    root.persistent_pre_run = [this](Invocation& c) { seen_.pre_runs.push_back("root:" + c.Path()); };
    return root;
  }

  Command Leaf(std::string use, std::vector<std::string> aliases, bool hidden, std::optional<ArgBounds> args) {
    Command c;
    c.use = std::move(use);
    c.aliases = std::move(aliases);
    c.hidden = hidden;
    c.args = args;
    // Reads c.use because the parameter was moved from above and no longer holds the text.
    c.short_help = "Short of " + c.use;
    c.example = "an example of " + c.use;
    c.flags = {{.name = "name", .help = "A name"},
               {.name = "count", .kind = FlagKind::Int, .default_value = "-1", .help = "A count"},
               {.name = "yes", .kind = FlagKind::Bool, .default_value = "false", .help = "Yes"}};
    c.run = [this](Invocation& inv) {
      seen_.command = inv.Path();
      seen_.args = inv.args();
      // "app-eui" is declared on "applications" only. For a leaf elsewhere, such as "config", the
      // getter fails and the list falls back to empty.
      seen_.list = inv.flags().GetStringList("app-eui").value_or({});
      seen_.text = inv.flags().GetString("mqtt-address").value_or("?");
      seen_.boolean = inv.flags().GetBool("yes").value_or(false);
      seen_.number = inv.flags().GetInt("count").value_or(0);
    };
    return c;
  }

  // Runs and captures standard output.
  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Must return for the captures to be ended below. A run that exits the process, as with a
    // wrong argument count, is tested with EXPECT_EXIT instead.
    int status = Execute(tree_, args);
    std::string o = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    if (out) *out = o;
    return status;
  }

  Tree tree_;
  Seen seen_;
  std::string err_;
};

TEST_F(FrameworkTest, FindsCommandsByNameAndAlias) {
  // The expected paths hold the declared names even where an alias was typed: "application ls"
  // gives "vynctl applications list". The case with "--mqtt-address x:1" in front shows that a
  // flag's value is stepped over while looking for the command.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"applications", "add", "a", "b"}, "vynctl applications add"},
      {{"application", "ls"}, "vynctl applications list"},
      {{"applications", "collaborators", "remove", "a", "u"}, "vynctl applications collaborators delete"},
      {{"--mqtt-address", "x:1", "applications", "list"}, "vynctl applications list"},
      {{"secret"}, "vynctl secret"},
  };
  for (const auto& [args, want] : cases) {
    SCOPED_TRACE(want);
    // Reset so that a run which records nothing cannot pass on what the case before it left
    // behind.
    seen_ = {};
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(seen_.command, want);
  }
}

TEST_F(FrameworkTest, AWordNamingAnotherCommandIsAnArgument) {
  // "config" names a command at the root but no child of "add", so it is an argument, and "list"
  // after it is one too.
  ASSERT_EQ(Run({"applications", "add", "config", "list"}), 0);
  EXPECT_EQ(seen_.command, "vynctl applications add");
  EXPECT_EQ(seen_.args, (std::vector<std::string>{"config", "list"}));
  ASSERT_EQ(Run({"config", "applications", "secret"}), 0);
  EXPECT_EQ(seen_.command, "vynctl config");
  EXPECT_EQ(seen_.args, (std::vector<std::string>{"applications", "secret"}));
}

TEST_F(FrameworkTest, FlagsAnywhereAndNegativeNumbersAsArguments) {
  // "7" is consumed by "--count" and "a" is the first positional. "-33.9,18.4" has a digit after
  // the dash and is the second, which makes the two arguments that "add" demands.
  ASSERT_EQ(Run({"applications", "add", "--count", "7", "a", "--yes", "-33.9,18.4", "--mqtt-address=h:2"}), 0);
  EXPECT_EQ(seen_.args, (std::vector<std::string>{"a", "-33.9,18.4"}));
  EXPECT_EQ(seen_.number, 7);
  EXPECT_TRUE(seen_.boolean);
  EXPECT_EQ(seen_.text, "h:2");
  // After "--" even "--count" is a positional argument, so the number stays at its default.
  ASSERT_EQ(Run({"config", "--yes=false", "--", "--count", "-x"}), 0);
  EXPECT_FALSE(seen_.boolean);
  EXPECT_EQ(seen_.number, -1);  // the default
  EXPECT_EQ(seen_.args, (std::vector<std::string>{"--count", "-x"}));
}

TEST_F(FrameworkTest, ListFlagsTakeCommasAndRepeats) {
  // "A,B" is split at the comma and "C" is added behind it, in command-line order.
  ASSERT_EQ(Run({"applications", "list", "--app-eui", "A,B", "--app-eui=C"}), 0);
  EXPECT_EQ(seen_.list, (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(Run({"applications", "list"}), 0);
  EXPECT_TRUE(seen_.list.empty());
  // The empty word becomes the token "--app-eui=", which adds no item and does not discard the "D"
  // that follows.
  ASSERT_EQ(Run({"applications", "list", "--app-eui", "", "--app-eui=D"}), 0);
  EXPECT_EQ(seen_.list, (std::vector<std::string>{"D"}));
}

TEST_F(FrameworkTest, AnEmptyTextIsAValue) {
  // Written as a separate empty word or after "=", the value reaches Parse() as the same token and
  // replaces the default "m:1883".
  ASSERT_EQ(Run({"config", "--mqtt-address", ""}), 0);
  EXPECT_EQ(seen_.text, "");
  ASSERT_EQ(Run({"config", "--mqtt-address="}), 0);
  EXPECT_EQ(seen_.text, "");
  std::string out;
  // An integer has no empty value, so the same form is a framework error here.
  EXPECT_EQ(Run({"config", "--count="}, &out), 255);
}

TEST_F(FrameworkTest, OnlyTheNearestPreRunRuns) {
  ASSERT_EQ(Run({"applications", "collaborators", "delete", "a", "u"}), 0);
  ASSERT_EQ(Run({"config"}), 0);
  // seen_ is not reset between the two runs, so the list holds one entry for each. The root's step
  // does not run for the first command, as the one on "applications" is nearer.
  EXPECT_EQ(seen_.pre_runs, (std::vector<std::string>{"group:vynctl applications collaborators delete",
                                                      "root:vynctl config"}));
}

TEST_F(FrameworkTest, FrameworkErrorsPrintTheTextAndReturn255) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // The first case is found in Execute(), where a root without a run step is left with a
  // positional. The others come from SortArguments(), before any value is parsed.
  const std::vector<Case> cases = {
      {{"nosuch"}, "unknown command \"nosuch\" for \"vynctl\""},
      {{"config", "--debug"}, "unknown flag: --debug"},
      {{"config", "-d"}, "unknown shorthand flag: 'd' in -d"},
      {{"config", "--name"}, "flag needs an argument: --name"},
      {{"applications", "list", "--app-eui"}, "flag needs an argument: --app-eui"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    seen_ = {};
    std::string out;
    EXPECT_EQ(Run(c.args, &out), 255);
    // Standard output holds the bare text and its line end and nothing more; the "Error: " form
    // goes to standard error.
    EXPECT_EQ(out, c.text + "\n");
    EXPECT_THAT(err_, HasSubstr("Error: " + c.text));
    // An empty command shows that the run step was never reached.
    EXPECT_EQ(seen_.command, "");
  }
  std::string out;
  // This error comes from Parse() and not from the sorting; the test asks only that the text names
  // the flag.
  EXPECT_EQ(Run({"config", "--count=abc"}, &out), 255);
  EXPECT_THAT(out, HasSubstr("count"));
}

TEST_F(FrameworkTest, HelpListsVisibleCommandsOnly) {
  std::string out;
  // The root has no run step, so an empty command line prints its help and succeeds.
  ASSERT_EQ(Run({}, &out), 0);
  EXPECT_THAT(out, HasSubstr("vynctl controls it.\n\nUsage:\n  vynctl [command]\n"));
  EXPECT_THAT(out, HasSubstr("  applications Manage applications\n"));
  EXPECT_THAT(out, HasSubstr("  help         Help about any command\n"));
  EXPECT_THAT(out, Not(HasSubstr("secret")));
  ASSERT_EQ(Run({"help", "applications", "list"}, &out), 0);
  EXPECT_THAT(out, HasSubstr("Usage:\n  vynctl applications list [flags]\n\nAliases:\n  list, ls\n"));
  EXPECT_THAT(out, HasSubstr("Examples:\nan example of list"));
  EXPECT_THAT(out, HasSubstr("      --count int     A count (default -1)\n"));
  EXPECT_THAT(out, HasSubstr("Global Flags:\n      --allow-insecure        Insecure\n"));
  // A hidden command is missing from the listing above but can still be named, here with its own
  // help.
  ASSERT_EQ(Run({"secret", "--help"}, &out), 0);
  EXPECT_THAT(out, HasSubstr("Usage:\n  vynctl secret [flags]"));
  // An unknown topic is answered with a message and still returns 0, unlike an unknown command.
  ASSERT_EQ(Run({"help", "nope"}, &out), 0);
  EXPECT_THAT(out, HasSubstr("Unknown help topic [`nope`]"));
  ASSERT_EQ(Run({"applications"}, &out), 0);  // a group without run step shows its help
  EXPECT_THAT(out, HasSubstr("Available Commands:\n  add "));
}

TEST_F(FrameworkTest, WrongArgumentCountEndsWithStatusOneAndUsageWithoutExample) {
  // The statement runs in a child process, as the failed argument check ends the process with
  // status 1; the change to ctx stays in that child. The pattern is matched against the child's
  // standard error, which is why Run() with its captures is not used.
  EXPECT_EXIT(
      {
        ctx = log::Noop();
        Execute(tree_, {"applications", "add", "only-one"});
      },
      ::testing::ExitedWithCode(1), ::testing::AllOf(HasSubstr("Usage:\n  vynctl applications add [AppID]"),
                                                     Not(HasSubstr("an example"))));
}

TEST_F(FrameworkTest, BoundFlagsWinOverOtherSources) {
  Command root = Root();
  // Set on the root before the Tree is built from it. The fixture's own tree_ has no flag bound to
  // a setting.
  root.persistent_flags[0].setting = &util::setting::kMQTTAddress;
  Tree tree(root);
  Command show;
  show.use = "show";
  std::string seen;
  show.run = [&seen](Invocation&) { seen = util::GetString(util::setting::kMQTTAddress); };
  tree.Add("", show);
  ASSERT_EQ(tree.Build(), "");
  // Three sources compete for one setting: this default, the flag's declared default "m:1883", and
  // a value on the command line.
  util::Global().SetDefault(util::setting::kMQTTAddress, util::Value::Text("default:1"));
  ::testing::internal::CaptureStdout();
  // The flag is bound but not marked as changed, so its "m:1883" loses to the registry's default.
  Execute(tree, {"show"});
  EXPECT_EQ(seen, "default:1");
  // Now the flag is marked as given and wins. Execute() binds afresh on each run, so the binding
  // of the run before does not linger.
  Execute(tree, {"show", "--mqtt-address", "flag:2"});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(seen, "flag:2");
}

TEST(Tree, ReportsAMissingParent) {
  Tree tree(Command{.use = "vynctl"});
  // Add() gives no sign of the missing parent; the mistake surfaces in Build(), as one line for
  // the command concerned.
  tree.Add("nowhere", Command{.use = "lost"});
  EXPECT_EQ(tree.Build(), "command \"lost\" has no parent \"nowhere\"\n");
}

}  // namespace
}  // namespace vyn::cmd
