// The network component commands: the list filter and counts, info, token.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Only logs in; each test registers the component routes it needs.
class ComponentCommands : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }
};

TEST_F(ComponentCommands, ListFilterAndCounts) {
  // The "gateway" entry has a type that the command does not list. It must vanish from the output
  // without disturbing the other counts.
  server.On("GET", "/api/v2/components",
            Reply::JSON(200, R"([{"type":"handler","id":"h1"},{"type":"gateway","id":"odd"},)"
                             R"({"type":"broker","id":"b1"},{"type":"broker","id":"b2"}])"));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    // Texts that must not occur anywhere in the output. This shows that a filter hides the other
    // types' headings as well as their rows.
    std::vector<std::string> absent;
  };
  // A filter works in the singular and in the plural. The headings use the singular only for a
  // count of 1, so 0 gives "routers" and 1 gives "handler". Rows are numbered from 0 within each
  // type, and a type without entries gets a heading but no table. Filtering by "gateway" prints no
  // heading at all and still succeeds.
  const std::vector<Case> cases = {
      {{},
       {"Found 0 routers", "Found 2 brokers", "Found 1 handler",
        "\n \tType  \tID\n0\tbroker\tb1\n1\tbroker\tb2\n\n", "\n \tType   \tID\n0\thandler\th1\n\n"},
       {"odd", "gateway"}},
      {{"routers"}, {"Found 0 routers"}, {"broker", "handler", "Type"}},
      {{"router"}, {"Found 0 routers"}, {"broker", "handler"}},
      {{"handler"}, {"Found 1 handler"}, {"router", "broker"}},
      {{"brokers"}, {"Found 2 brokers"}, {"router", "handler"}},
      {{"gateway"}, {}, {"Found"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"components", "list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args);
    const std::string what = c.args.empty() ? "(all)" : c.args[0];
    EXPECT_EQ(r.status, 0) << what << r.out;
    for (const auto& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line)) << what;
    for (const auto& text : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(text))) << what;
  }
  // At most one filter is taken.
  auto too_many = Run({"components", "list", "a", "b"});
  EXPECT_EQ(too_many.status, 1);
}

TEST_F(ComponentCommands, AddInfoToken) {
  server.On("POST", "/api/v2/components/handlers", Reply::JSON(201, "{}"));
  auto add = Run({"components", "add", "handler", "test"});
  ASSERT_EQ(add.status, 0) << add.out;
  EXPECT_THAT(add.out, HasSubstr("Added network component"));
  EXPECT_THAT(add.out, HasSubstr("id=test type=handler"));
  // The type appears only in the path; the body holds the ID and nothing else.
  EXPECT_EQ(Bodies(server, "POST", "/api/v2/components/handlers")[0], nlohmann::json({{"id", "test"}}));

  server.On("GET", "/api/v2/components/handlers/test",
            Reply::JSON(200, R"({"type":"handler","id":"test","created":"2016-10-06T09:52:28.766Z"})"));
  auto info = Run({"components", "info", "handler", "test"});
  ASSERT_EQ(info.status, 0) << info.out;
  // The creation time is printed with a space in place of "T" and the zone spelled out, and its
  // milliseconds are kept.
  EXPECT_THAT(info.out, HasSubstr("\nComponent ID:   test\nType:           handler\n"
                                  "Created:        2016-10-06 09:52:28.766 +0000 UTC\n"));
  EXPECT_THAT(info.out, Not(HasSubstr("Collaborators:")));

  server.On("GET", "/api/v2/components/routers/r1",
            Reply::JSON(200, R"({"type":"router","id":"r1","collaborators":[{"username":"alice","rights":["component:settings"]}]})"));
  auto with = Run({"components", "info", "router", "r1"});
  ASSERT_EQ(with.status, 0) << with.out;
  // This answer has no "created" field, and the missing time is shown as the first day of year 1
  // instead of the line being left out.
  EXPECT_THAT(with.out, HasSubstr("Created:        0001-01-01 00:00:00 +0000 UTC\n\nCollaborators:\n"
                                  "       - Username: alice\n         Rights: component:settings\n"));

  server.On("GET", "/api/v2/components/handlers/test/token", Reply::JSON(200, R"({"token":"comp.jwt.token"})"));
  auto token = Run({"components", "token", "handler", "test"});
  ASSERT_EQ(token.status, 0) << token.out;
  EXPECT_THAT(token.out, HasSubstr("Got component token"));
  // The token stands on a line of its own between blank lines, apart from the log text.
  EXPECT_THAT(token.out, HasSubstr("\n\ncomp.jwt.token\n\n"));

  auto short_args = Run({"components", "token", "handler"});
  EXPECT_EQ(short_args.status, 1);
  // The message names the full command path, so the user can see which subcommand was called
  // wrongly.
  EXPECT_THAT(short_args.out, HasSubstr("Invalid number of arguments to command \"vynctl components token\""));
}

TEST_F(ComponentCommands, FailuresCarryTypeAndID) {
  server.On("GET", "/api/v2/components/brokers/x", Reply::Error(404, 404, "component not found"));
  auto r = Run({"components", "info", "broker", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not find component"));
  // The ID and type typed by the user must be in the error output, because the server's message
  // names neither.
  EXPECT_THAT(r.out, HasSubstr("id=x type=broker"));
}

}  // namespace
}  // namespace vyn::acmdtest
