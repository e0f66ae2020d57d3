// Adding, selecting, showing, listing and deleting applications, and the
// application file that the selection writes.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The one application the server returns in the add, select, info and list tests. It carries two
// EUIs on purpose: a selection then has to settle on one of them, and the tests can tell the first
// (ending 24) from the second (ending 25).
constexpr const char* kApp =
    R"({"id":"test","name":"Test application","euis":["70B3D57EF0000024","70B3D57EF0000025"],)"
    R"("access_keys":[{"name":"default key","key":"vyn-key.s3cr7Q","rights":["messages:up:r","devices"]}],)"
    R"("collaborators":[{"username":"alice","rights":["settings","devices"]}]})";

// Logs in before each test, so a test has only the routes of its own commands to set up. The tests
// judge a selection by its effect on disk, through AppFile, as well as by the printed lines.
class ApplicationCommands : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }
  // Gives "" when the file does not exist, so a missing file and an empty one look the same to the
  // callers. SelectCases relies on this to express that nothing was written.
  std::string AppFile() const { return box.Exists(box.DataDir() / "app") ? box.ReadFile(box.DataDir() / "app") : ""; }
};

TEST_F(ApplicationCommands, AddThenSelectOnStdinThenInfo) {
  // The answer decides what is selected afterwards, so it must hold the same EUIs as the flag
  // below for the later checks to agree.
  server.On("POST", "/api/v2/applications", Reply::JSON(201, kApp));
  // One flag carries two EUIs split by a comma, the second in lower case. The body checked below
  // has it in upper case, so both the splitting and the change of case are covered.
  auto add = Run({"applications", "add", "test", "Test application", "--app-eui",
                  "70B3D57EF0000024,70b3d57ef0000025"});
  ASSERT_EQ(add.status, 0) << add.out << add.err;
  EXPECT_THAT(add.out, HasSubstr("Added Application"));
  EXPECT_THAT(add.out, HasSubstr("Selected Current Application"));
  auto bodies = Bodies(server, "POST", "/api/v2/applications");
  ASSERT_EQ(bodies.size(), 1u);
  // Compared as parsed JSON, so the order of the keys is irrelevant while the order of the EUIs
  // still counts.
  EXPECT_EQ(bodies[0], nlohmann::json::parse(
                           R"({"name":"Test application","id":"test","euis":["70B3D57EF0000024","70B3D57EF0000025"]})"));
  // With two EUIs and no question asked, add takes the first one.
  EXPECT_EQ(AppFile(), "eui: 70B3D57EF0000024\nid: test\n");

  // The known application sits between two others, so that answer 2 proves the numbering starts at
  // 1: counting from 0 would pick "third", which has no EUIs.
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, std::string("[{\"id\":\"first\",\"name\":\"First\",\"euis\":[\"0000000000000001\"]},") + kApp +
                                 ",{\"id\":\"third\",\"name\":\"Third\"}]"));
  // No ID given: the table, the question, the answer 2; then the EUI question.
  auto select = Run({"applications", "select"}, {.stdin_text = "2\n2\n"});
  ASSERT_EQ(select.status, 0) << select.out << select.err;
  EXPECT_THAT(select.out, HasSubstr("Found 3 applications:"));
  // Cells are padded to the widest entry of their column, so "ID" gets three spaces to match
  // "first". The first header cell is a lone space because the number column has no title.
  EXPECT_THAT(select.out, HasSubstr("\n \tID   \tDescription     \n"
                                    "1\tfirst\tFirst           \n"
                                    "2\ttest \tTest application\n"
                                    "3\tthird\tThird           \n\n"
                                    "Which one do you want to use?\nEnter the number (1 - 3) > "));
  // Both answers arrive in one piece on stdin, so reading the first must leave the second line for
  // this question.
  EXPECT_THAT(select.out, HasSubstr("Found 2 EUIs"));
  EXPECT_THAT(select.out, HasSubstr("Enter the number (1 - 2) > "));
  EXPECT_THAT(select.out, HasSubstr("AppEUI=70B3D57EF0000025 AppID=test"));
  // The second EUI replaces the one that add had stored, which shows that the file is rewritten
  // and not merely left over from the first step.
  EXPECT_EQ(AppFile(), "eui: 70B3D57EF0000025\nid: test\n");

  server.On("GET", "/api/v2/applications/test", Reply::JSON(200, kApp));
  // No ID is passed, so the command has to take "test" from the application file. This step
  // therefore depends on the selection made above.
  auto info = Run({"applications", "info"});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  EXPECT_THAT(info.out, HasSubstr("Found application"));
  EXPECT_THAT(info.out, HasSubstr("\nAppID:   test\nName:    Test application\n\n"
                                  "EUIs:\n       - 70B3D57EF0000024\n       - 70B3D57EF0000025\n\n"
                                  "Access Keys:\n       - Name: default key\n"
                                  "         Key:  vyn-key.s3cr7Q\n"
                                  "         Rights: messages:up:r, devices\n\n"
                                  "Collaborators:\n       - Username: alice\n"
                                  "         Rights: settings, devices\n"));
}

// The answer has no "euis" at all. The application is still selected, and the file keeps its eui
// key with a quoted empty value instead of dropping the line.
TEST_F(ApplicationCommands, AddWithoutEUIInTheAnswerSelectsTheEmptyEUI) {
  server.On("POST", "/api/v2/applications", Reply::JSON(201, R"({"id":"bare","name":"Bare"})"));
  auto r = Run({"applications", "add", "bare", "Bare"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Selected Current Application"));
  EXPECT_EQ(AppFile(), "eui: \"\"\nid: bare\n");
}

TEST_F(ApplicationCommands, AddOptions) {
  struct Case {
    std::vector<std::string> flags;
    int status;
    std::string line;
    // Whether the POST reaches the server. Unreadable EUIs must stop the command before anything
    // is sent.
    bool sent;
    // Whether the application file is replaced by the new application; if not, it must keep its
    // earlier content to the letter.
    bool selected;
  };
  // The two flags that skip a step both still send the request; only --skip-select leaves the file
  // alone. The third case has 14 hex digits where a full EUI has 16. In the fourth the first EUI
  // is good and the second is not, and that one bad value fails the whole command.
  const std::vector<Case> cases = {
      {{"--skip-select"}, 0, "Added Application", true, false},
      {{"--skip-register"}, 0, "Selected Current Application", true, true},
      {{"--app-eui", "70B3D57EF00000"}, 1, "Could not read app-eui", false, false},
      {{"--app-eui", "70B3D57EF0000024", "--app-eui", "zz"}, 1, "Could not read app-eui", false, false},
  };
  server.On("POST", "/api/v2/applications", Reply::JSON(201, kApp));
  for (const auto& c : cases) {
    // Written anew in each round, so that "not selected" means an unchanged file and the selection
    // of the round before cannot pass for the current one.
    box.WriteFile(box.DataDir() / "app", "id: before\n");
    // The request count below is per case, so requests from earlier rounds must be gone.
    server.ClearRequests();
    std::vector<std::string> args = {"applications", "add", "test", "Test application"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.flags[0] << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << c.flags[0];
    EXPECT_EQ(server.RequestsTo("POST", "/api/v2/applications").size(), c.sent ? 1u : 0u) << c.flags[0];
    // No EUI is given with --skip-register, yet the file gets the one ending 24: the selected EUI
    // comes from the server's answer, not from the flags.
    EXPECT_EQ(AppFile(), c.selected ? "eui: 70B3D57EF0000024\nid: test\n" : "id: before\n") << c.flags[0];
    // Narrows the check to the --skip-select case, where the run succeeds but must not claim a
    // selection.
    if (c.status == 0 && !c.selected) {
      EXPECT_THAT(r.out, Not(HasSubstr("Selected"))) << c.flags[0];
    }
  }
}

TEST_F(ApplicationCommands, SelectCases) {
  // One application each with one, two and no EUIs, which covers the three ways the EUI step can
  // go: taken without asking, asked for, or refused.
  const std::string three =
      R"([{"id":"a","name":"A","euis":["0000000000000001"]},)"
      R"({"id":"b","name":"B","euis":["0000000000000002","0000000000000003"]},)"
      R"({"id":"c","name":"C"}])";
  struct Case {
    std::string name;
    std::string apps;
    std::vector<std::string> args;
    std::string stdin_text;
    int status;
    std::string line;
    std::string file;  // "" when nothing may be written
  };
  // Blank lines before an answer are skipped and spaces around it ignored, so "\n \n 1\n" counts
  // as 1. The overlong answer has 64 * 1024 + 1 = 65537 characters, one more than the limit in the
  // message. An EUI made of digits only is expected in quotes in the file, unlike one with letters
  // such as 70B3D57EF0000024.
  const std::vector<Case> cases = {
      {"only app wins over an unknown ID", R"([{"id":"solo","name":"S","euis":["0000000000000009"]}])", {"unknown"}, "",
       0, "Found one application \"solo\", selecting that one.", "eui: \"0000000000000009\"\nid: solo\n"},
      {"answer out of range", three, {}, "4\n", 1, "Invalid choice for application", ""},
      {"answer a word", three, {}, "two\n", 1, "Invalid choice for application", ""},
      {"answer after blank lines", three, {}, "\n \n 1\n", 0, "AppEUI=0000000000000001 AppID=a",
       "eui: \"0000000000000001\"\nid: a\n"},
      {"answer longer than any line", three, {}, std::string(64 * 1024 + 1, '1'), 1,
       "FATAL Could not read the answer                error=the input line is longer than 65536 bytes", ""},
      {"ID and second EUI select without asking", three, {"b", "0000000000000003"}, "", 0,
       "AppEUI=0000000000000003 AppID=b", "eui: \"0000000000000003\"\nid: b\n"},
      {"unmatched EUI asks", three, {"b", "00000000000000FF"}, "1\n", 0, "Found 2 EUIs",
       "eui: \"0000000000000002\"\nid: b\n"},
      {"single EUI taken without a second question", three, {}, "1\n", 0,
       "Found one EUI \"0000000000000001\", selecting that one.", "eui: \"0000000000000001\"\nid: a\n"},
      {"application without EUIs is not selected", three, {"c"}, "", 1,
       "You don't have any EUIs in your application", ""},
      {"application without EUIs gives no EUI to choose", three, {"c"}, "", 1, "Invalid choice for EUI", ""},
      {"no applications", "[]", {}, "", 0, "You don't have any applications, not doing anything.", ""},
  };
  for (const auto& c : cases) {
    // A file left by the round before would hide that this run wrote nothing. Removing a file that
    // does not exist is no error, so the first round needs no special care.
    std::filesystem::remove(box.DataDir() / "app");
    // Registered again in each round because the applications differ from case to case.
    server.On("GET", "/api/v2/applications", Reply::JSON(200, c.apps));
    std::vector<std::string> args = {"applications", "select"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args, {.stdin_text = c.stdin_text});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << c.name;
    EXPECT_EQ(AppFile(), c.file) << c.name;
  }
}

TEST_F(ApplicationCommands, ListAndItsTable) {
  server.On("GET", "/api/v2/applications", Reply::JSON(200, "[]"));
  // The empty case runs through "ls" and the filled one through "list", so both spellings are
  // exercised.
  auto none = Run({"applications", "ls"});
  EXPECT_EQ(none.status, 0);
  EXPECT_THAT(none.out, HasSubstr("You don't have any applications"));
  // "ID" stands for the table header, which must not be printed when there are no rows.
  EXPECT_THAT(none.out, Not(HasSubstr("ID")));

  server.On("GET", "/api/v2/applications", Reply::JSON(200, std::string("[") + kApp + "]"));
  auto one = Run({"applications", "list"});
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_THAT(one.out, HasSubstr("Found one application:"));
  // The last three columns are counts, not contents: kApp has 2 EUIs, 1 access key and 1
  // collaborator.
  EXPECT_THAT(one.out, HasSubstr("\n\n \tID  \tDescription     \tEUIs\tAccess Keys\tCollaborators\n"
                                 "1\ttest\tTest application\t2   \t1          \t1            \n\n"));
}

TEST_F(ApplicationCommands, InfoWithoutCollaboratorsOrEUIs) {
  server.On("GET", "/api/v2/applications/bare", Reply::JSON(200, R"({"id":"bare","name":"Bare"})"));
  auto r = Run({"applications", "info", "bare"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The EUIs and Access Keys headings stay even with nothing under them, whereas the Collaborators
  // heading is left out.
  EXPECT_THAT(r.out, HasSubstr("\nEUIs:\n\nAccess Keys:\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Collaborators:")));
}

TEST_F(ApplicationCommands, DeleteAsksFirst) {
  server.On("DELETE", "/api/v2/applications/test", Reply::JSON(200, "{}"));
  auto no = Run({"applications", "delete", "test"}, {.stdin_text = "n\n"});
  // Declining is a normal outcome, so the status is 0 and not a failure.
  EXPECT_EQ(no.status, 0);
  EXPECT_THAT(no.out, HasSubstr("Are you sure you want to delete application test?\n> "));
  EXPECT_THAT(no.out, HasSubstr("Not doing anything"));
  EXPECT_TRUE(server.RequestsTo("DELETE", "/api/v2/applications/test").empty());

  auto yes = Run({"applications", "delete", "test"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_THAT(yes.out, HasSubstr("Deleted Application"));
  // Requests are not cleared between the two runs. The count is still 1, because the declined run
  // sent none.
  EXPECT_EQ(server.RequestsTo("DELETE", "/api/v2/applications/test").size(), 1u);
}

TEST_F(ApplicationCommands, ServerFailuresAreFatal) {
  struct Case {
    std::vector<std::string> args;
    std::string method, target, line;
  };
  const std::vector<Case> cases = {
      {{"applications", "add", "x", "X"}, "POST", "/api/v2/applications", "Could not add application"},
      {{"applications", "info", "x"}, "GET", "/api/v2/applications/x", "Could not find application"},
      {{"applications", "list"}, "GET", "/api/v2/applications", "Could not list applications"},
      {{"applications", "select"}, "GET", "/api/v2/applications", "Could not select applications"},
  };
  for (const auto& c : cases) {
    // The same failure is set on the route each command needs first, so the printed line shows
    // which step gave up.
    server.On(c.method, c.target, Reply::Error(500, 500, "broken"));
    auto r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << c.line;
    // The server's own message has to reach the user next to the command's wording.
    EXPECT_THAT(r.out, HasSubstr("broken")) << c.line;
  }
}

}  // namespace
}  // namespace vyn::acmdtest
