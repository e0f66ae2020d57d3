// Terminal control characters in what the account server sends (error
// texts, the Warning header, IDs in listings, every text of a record shown)
// and in the configuration file reach the console escaped; UTF-8 text stays
// as it is.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts from a stored login, so a command gets past the login check and the checks look
// at how replies and configuration values are printed.
class ControlCharacters : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }

  // Works on bytes and stops at the first hit. The assertion returns from this helper only, so the
  // calling test goes on after a failure here.
  static void ExpectNoRawControls(const std::string& text) {
    for (char c : text) {
      // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would count as below 0x20.
      // As unsigned it is 195 and passes.
      const auto b = static_cast<unsigned char>(c);
      // Line feeds and the tabs of the tables are the tool's own.
      if (b == '\n' || b == '\t') continue;
      // U+009B is the two bytes c2 9b in UTF-8, both above 0x7f, so this check does not notice it.
      // A test that plants such a character has to look for the pair itself.
      ASSERT_FALSE(b < 0x20 || b == 0x7f) << "raw control character " << static_cast<int>(b) << " in:\n" << text;
    }
  }
};

TEST_F(ControlCharacters, AnErrorTextOfTheServerIsShownEscaped) {
  server.On("GET", "/api/v2/applications/test",
            Reply::JSON(500, R"({"code":500,"error":"no application \u001b[2J\u001b[H Grüße\r\n  INFO Logged in"})"));
  auto r = Run({"applications", "info", "test"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not find application"));
  // Also a raw literal: \x1b stands for four printable characters here. The line break must show
  // as the text \r\n, or the server could make "INFO Logged in" look like a log line of its own.
  // The helper below lets line feeds pass, so only this check covers that.
  EXPECT_THAT(r.out, HasSubstr(R"(no application \x1b[2J\x1b[H Grüße\r\n  INFO Logged in)"));
  ExpectNoRawControls(r.out);
}

TEST_F(ControlCharacters, TheWarningHeaderIsShownEscaped) {
  // A header has no JSON escapes, so this ordinary literal puts the real byte 0x1b into the value.
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, "[]").With("Warning", "299 - \"update \x1b[31mnow\x1b[0m\""));
  auto r = Run({"applications", "list"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Got server warning. Make sure the client is up to date."));
  // Only the quoted part of the header is expected after "message=", without the code 299 and the
  // dash.
  EXPECT_THAT(r.out, HasSubstr(R"(message=update \x1b[31mnow\x1b[0m)"));
  ExpectNoRawControls(r.out);
}

TEST_F(ControlCharacters, IDsAndNamesInATableAreShownEscaped) {
  // Three cases in one record: an ASCII control character, a control character above 0x7f, and the
  // é of Café, which must come out unchanged.
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, R"([{"id":"evil\u001b[2J","name":"Caf\u00e9 \u009b31m"}])"));
  auto r = Run({"applications", "list"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"(evil\x1b[2J)"));
  EXPECT_THAT(r.out, HasSubstr(R"(Café \u009b31m)"));
  // Both bytes of an unescaped U+009B would pass the helper's check below, so the pair is looked
  // for here.
  EXPECT_THAT(r.out, Not(HasSubstr("\xc2\x9b")));
  ExpectNoRawControls(r.out);
}

// An escape sequence that clears the screen, an OSC window title and a
// bell, as the server's JSON holds them and as the console shows them.
constexpr char kPlanted[] = R"(\u001b[2J\u001b]0;owned\u0007)";
constexpr char kShown[] = R"(\x1b[2J\x1b]0;owned\x07)";

// The text goes into JSON as it stands, so it must need no escaping of its own. Each field gets a
// different word, so one field's output cannot satisfy the check of another.
std::string Planted(const std::string& text) { return text + kPlanted; }
std::string Shown(const std::string& text) { return text + kShown; }

TEST_F(ControlCharacters, EveryTextOfARecordShownIsEscaped) {
  // One fragment is put into the application, the gateway and the router, so the same two expected
  // lines serve all three info commands.
  const std::string collaborators =
      R"("collaborators":[{"username":")" + Planted("alice") + R"(","rights":[")" + Planted("settings") + R"("]}])";
  server.On("GET", "/api/v2/applications/test",
            Reply::JSON(200, R"({"id":")" + Planted("test") + R"(","name":")" + Planted("Test") +
                                 R"(","access_keys":[{"name":")" + Planted("default") + R"(","key":")" +
                                 Planted("vyn-key") + R"(","rights":[")" + Planted("devices") + R"("]}],)" +
                                 collaborators + "}"));
  server.On("GET", "/api/v2/gateways/gw1",
            Reply::JSON(200, R"({"id":"gw1","owner":{"username":")" + Planted("bob") +
                                 R"("},"attributes":{"description":")" + Planted("roof") + R"("},)" + collaborators +
                                 "}"));
  server.On("GET", "/api/v2/gateways/gw1/token",
            Reply::JSON(200, R"({"access_token":")" + Planted("gw-token") + R"(","expires_in":3600})"));
  server.On("GET", "/api/v2/components/routers/r1", Reply::JSON(200, R"({"type":"router","id":"r1",)" + collaborators + "}"));
  server.On("GET", "/api/v2/components/routers/r1/token", Reply::JSON(200, R"({"token":")" + Planted("comp") + R"("})"));
  // The doubled backslashes leave \e and \a for the YAML parser, which turns them into escape and
  // bell. The value read is then the same sequence that the JSON texts hold, and Shown() fits it
  // too.
  box.WriteFile("home/.vynctl.yml", "mqtt-address: \"broker\\e[2J\\e]0;owned\\a\"\n");

  const std::vector<std::string> collaborator_lines = {"       - Username: " + Shown("alice") + "\n",
                                                       "         Rights: " + Shown("settings") + "\n"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  // Each expected text ends with a line feed, so nothing may follow the escaped value on its line.
  // The two tokens also start with one, because a token stands on a line of its own.
  const Case cases[] = {
      {{"applications", "info", "test"},
       {"AppID:   " + Shown("test") + "\n", "Name:    " + Shown("Test") + "\n", "       - Name: " + Shown("default") + "\n",
        "         Key:  " + Shown("vyn-key") + "\n", "         Rights: " + Shown("devices") + "\n",
        collaborator_lines[0], collaborator_lines[1]}},
      {{"gateways", "info", "gw1"},
       {"Owner: " + Shown("bob") + "\n", "Description: " + Shown("roof") + "\n", collaborator_lines[0],
        collaborator_lines[1]}},
      {{"gateways", "token", "gw1"}, {"\n" + Shown("gw-token") + "\n"}},
      {{"components", "info", "router", "r1"}, collaborator_lines},
      {{"components", "token", "router", "r1"}, {"\n" + Shown("comp") + "\n"}},
      {{"config"}, {"mqtt-address: " + Shown("broker") + "\n"}},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    // Adds the command to every failure in this round, including those reported inside the helper,
    // which would otherwise not tell the cases apart.
    SCOPED_TRACE(command);
    auto r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& text : c.shown) EXPECT_THAT(r.out, HasSubstr(text));
    ExpectNoRawControls(r.out);
  }
}

}  // namespace
}  // namespace vyn::acmdtest
