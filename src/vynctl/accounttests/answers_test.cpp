// Server answers that lack fields, hold null or are no JSON at all end a
// command normally or with a fatal line, never with a crash.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;

class OddAnswers : public AccountCommandTest {
 protected:
  void SetUp() override { LogIn(); }
};

TEST_F(OddAnswers, NeverCrash) {
  struct Route {
    std::string method, target;
  };
  // `route` is the one request whose answer is replaced by an odd body. `stdin_text` feeds
  // commands that ask questions, such as the two choices for `applications select`.
  struct Case {
    std::vector<std::string> args;
    Route route;
    std::string stdin_text;
  };
  const std::vector<Case> cases = {
      {{"applications", "add", "a", "A"}, {"POST", "/api/v2/applications"}, ""},
      {{"applications", "info", "a"}, {"GET", "/api/v2/applications/a"}, ""},
      {{"applications", "list"}, {"GET", "/api/v2/applications"}, ""},
      {{"applications", "select", "a"}, {"GET", "/api/v2/applications"}, "1\n1\n"},
      {{"applications", "collaborators", "add", "a", "bob"}, {"GET", "/api/v2/applications/a"}, ""},
      {{"gateways", "info", "gw"}, {"GET", "/api/v2/gateways/gw"}, ""},
      {{"gateways", "list"}, {"GET", "/api/v2/gateways"}, ""},
      {{"gateways", "register", "gw", "EU"}, {"POST", "/api/v2/gateways"}, ""},
      {{"gateways", "token", "gw"}, {"GET", "/api/v2/gateways/gw/token"}, ""},
      {{"clients", "list"}, {"GET", "/api/v2/clients"}, ""},
      {{"clients", "edit", "c", "--uri", "x"}, {"GET", "/api/v2/clients/c"}, ""},
      {{"components", "info", "router", "r"}, {"GET", "/api/v2/components/routers/r"}, ""},
      {{"components", "list"}, {"GET", "/api/v2/components"}, ""},
      {{"components", "token", "router", "r"}, {"GET", "/api/v2/components/routers/r/token"}, ""},
      {{"user"}, {"GET", "/api/v2/users/me"}, ""},
  };
  server.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"alice"})"));
  // Each body runs against each command, 7 times 15 runs. The bodies mix valid JSON of the wrong
  // shape, such as a list where an object is expected or a number as `id`, with null, non-JSON
  // text and nothing at all.
  for (const std::string body : {"{}", "[{}]", "null", "[null]", "not json", "", R"({"id":7,"euis":"x"})"}) {
    for (const auto& c : cases) {
      server.On(c.route.method, c.route.target, Reply::JSON(200, body));
      auto r = Run(c.args, {.stdin_text = c.stdin_text});
      std::string what;
      for (const auto& a : c.args) what += a + " ";
      what += "<- " + body;
      EXPECT_THAT(r.status, AnyOf(Eq(0), Eq(1))) << what << "\n" << r.out << r.err;
      // The status alone is not enough: a sanitizer may report an error and still leave a status
      // of 0 or 1, so its messages are searched for as well.
      EXPECT_THAT(r.err, Not(HasSubstr("Sanitizer"))) << what;
      EXPECT_THAT(r.err, Not(HasSubstr("runtime error"))) << what;
      EXPECT_THAT(r.err, Not(HasSubstr("terminate called"))) << what;
      // A command may refuse the answer, but then it has to say so with a fatal line on standard
      // output.
      if (r.status == 1) {
        EXPECT_THAT(r.out, HasSubstr("FATAL")) << what << "\n" << r.out << r.err;
      }
      // The `user` case puts the odd body on this very route. Restoring the valid answer after
      // each run keeps the next command from failing over the user instead of over its own route.
      server.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"alice"})"));
    }
  }
}

}  // namespace
}  // namespace vyn::acmdtest
