// Terminal control characters in what the account server sends (error
// texts, the Warning header, IDs in listings) reach the console escaped;
// UTF-8 text stays as it is.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ControlCharacters : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }

  static void ExpectNoRawControls(const std::string& text) {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // Line feeds and the tabs of the tables are the tool's own.
      if (b == '\n' || b == '\t') continue;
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
  EXPECT_THAT(r.out, HasSubstr(R"(no application \x1b[2J\x1b[H Grüße\r\n  INFO Logged in)"));
  ExpectNoRawControls(r.out);
}

TEST_F(ControlCharacters, TheWarningHeaderIsShownEscaped) {
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, "[]").With("Warning", "299 - \"update \x1b[31mnow\x1b[0m\""));
  auto r = Run({"applications", "list"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Got server warning. Make sure the client is up to date."));
  EXPECT_THAT(r.out, HasSubstr(R"(message=update \x1b[31mnow\x1b[0m)"));
  ExpectNoRawControls(r.out);
}

TEST_F(ControlCharacters, IDsAndNamesInATableAreShownEscaped) {
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, R"([{"id":"evil\u001b[2J","name":"Caf\u00e9 \u009b31m"}])"));
  auto r = Run({"applications", "list"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"(evil\x1b[2J)"));
  EXPECT_THAT(r.out, HasSubstr(R"(Café \u009b31m)"));
  EXPECT_THAT(r.out, Not(HasSubstr("\xc2\x9b")));
  ExpectNoRawControls(r.out);
}

}  // namespace
}  // namespace vyn::acmdtest
