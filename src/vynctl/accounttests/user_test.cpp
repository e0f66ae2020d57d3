// The login state as a user goes through it: login, user, logout.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Looked for as part of the output, so the log line's time and level in front of it do not matter.
constexpr const char* kNotLoggedIn =
    "No account information found. Please login with vynctl user login [access code]";

// No login is stored here, so a test starts logged out unless it calls LogIn() or runs the login
// command. Only the profile route is scripted for all.
class UserCommands : public AccountCommandTest {
 protected:
  void SetUp() override {
    server.On("GET", "/api/v2/users/me",
              Reply::JSON(200, R"({"username":"alice","email":"alice@example.org","name":{"first":"Alice","last":"Liddell"}})"));
  }
};

TEST_F(UserCommands, LoginThenUserThenLogoutTwice) {
  // The user command reads the claims inside the access token, so a plain word would not do here.
  // The expiry two hours ahead leads to the "valid until" line further down.
  const std::string access = MakeJWT({{"username", "alice"}, {"exp", std::time(nullptr) + 7200}});
  // Takes the place of the refresh reply scripted by the fixture: the exchange of a login code
  // goes to the same route as a refresh.
  server.On("POST", "/users/token",
            Reply::JSON(200, nlohmann::json({{"access_token", access}, {"token_type", "bearer"},
                                             {"refresh_token", "r"}, {"expires_in", 7200}})
                                 .dump()));

  auto login = Run({"user", "login", "the-code"});
  ASSERT_EQ(login.status, 0) << login.out << login.err;
  EXPECT_THAT(login.out, HasSubstr("Successfully logged in as alice (alice@example.org)"));
  auto exchange = server.RequestsTo("POST", "/users/token");
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].FormValue("code"), "the-code");
  // Login fetches the profile with the token it has just received, which is how it can print the
  // name and the email address.
  EXPECT_EQ(server.RequestsTo("GET", "/api/v2/users/me")[0].Header("Authorization"), "Bearer " + access);
  EXPECT_EQ(StoredToken()["access_token"], access);

  auto user = Run({"user"});
  ASSERT_EQ(user.status, 0) << user.out << user.err;
  EXPECT_THAT(user.out, HasSubstr("Found user profile:"));
  EXPECT_THAT(user.out, HasSubstr("\n            Username: alice\n"
                                  "                Name: {Alice Liddell}\n"
                                  "               Email: alice@example.org\n\n"));
  EXPECT_THAT(user.out, HasSubstr("Login credentials valid until "));

  // The first logout removes the token file and prints nothing. The second finds no file and says
  // so, but still ends with status 0.
  auto first = Run({"user", "logout"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "");
  EXPECT_FALSE(box.Exists(TokenFile()));
  auto second = Run({"user", "logout"});
  EXPECT_EQ(second.status, 0);
  EXPECT_THAT(second.out, HasSubstr("You were not logged in"));
}

TEST_F(UserCommands, ProfileWithoutNameAndTokenWithoutExpiry) {
  // Replaces the profile from SetUp with one that has no name, so the Name line must be missing
  // between Username and Email.
  server.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"bob","email":"bob@example.org"})"));
  LogIn(MakeJWT({{"username", "bob"}}));
  // Surplus arguments to the bare user command are ignored, unlike those to user login.
  auto r = Run({"user", "extra", "args"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\n            Username: bob\n               Email: bob@example.org\n\n"));
  // The token carries no exp claim, so there is no time to report and neither the valid nor the
  // expired line may appear.
  EXPECT_THAT(r.out, Not(HasSubstr("Login credentials")));
}

TEST_F(UserCommands, ExpiredClaimIsAWarning) {
  // The claim inside the token is long past, but the expiry in the token file is still an hour
  // ahead. The tool goes by the file when it decides on a refresh, so the old claim only causes a
  // warning.
  LogIn(MakeJWT({{"username", "alice"}, {"exp", 1000000000}}));
  auto r = Run({"user"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("WARN Login credentials expired "));
}

TEST_F(UserCommands, ExpiredLoginThatCannotBeRenewedEndsTheRun) {
  // The reverse case: the token has no exp claim, but the file's expiry was a minute ago, which
  // makes the tool try a refresh.
  LogIn(MakeJWT({{"username", "alice"}}), TimeFromNow(-60));
  server.On("POST", "/users/token", Reply::Error(401, 401, "refresh token revoked"));
  auto r = Run({"user"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not get access token"));
  // Without a valid access token the run must stop before it asks for the profile.
  EXPECT_TRUE(server.RequestsTo("GET", "/api/v2/users/me").empty());
}

TEST_F(UserCommands, TokenThatIsNoSignedTokenEndsWithParseFailure) {
  // The stored expiry is still ahead, so no refresh replaces this token and the run reaches the
  // parsing of its claims.
  LogIn("not-a-jwt");
  auto r = Run({"user"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not parse token"));
}

TEST_F(UserCommands, LoginWithTwoArgumentsSendsNothing) {
  auto r = Run({"user", "login", "a", "b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Invalid number of arguments to command \"vynctl user login\""));
  // Covers every route: the argument count is checked before the code is exchanged.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UserCommands, RefusedLoginIsFatal) {
  server.On("POST", "/users/token", Reply::Error(401, 401, "invalid code"));
  auto r = Run({"user", "login", "bad"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Login failed"));
}

TEST_F(UserCommands, RegisterReadsThePasswordFromTheTerminalAndNeverShowsIt) {
  server.On("POST", "/api/v2/users", Reply::JSON(201, "{}"));
  // The password is read only from a terminal, so the run gets one as its input and the text is
  // typed into it.
  auto r = Run({"user", "register", "carol", "carol@example.org"},
               {.stdin_text = "s3cr3t-pw\n", .terminal = true});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Password: "));
  EXPECT_THAT(r.out, HasSubstr("Registered user"));
  EXPECT_THAT(r.out, HasSubstr("WARN You might have to verify your email before you can login"));
  // Both streams are searched, because a password echoed or quoted in a message could turn up in
  // either.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("s3cr3t-pw")));
  auto bodies = Bodies(server, "POST", "/api/v2/users");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["username"], "carol");
  EXPECT_EQ(bodies[0]["email"], "carol@example.org");
  EXPECT_EQ(bodies[0]["password"], "s3cr3t-pw");
  // Nobody is logged in at this point, so the registration has to go out without a token.
  EXPECT_FALSE(server.RequestsTo("POST", "/api/v2/users")[0].HasHeader("Authorization"));
}

TEST_F(UserCommands, RegisterWithoutATerminalFailsBeforeSending) {
  // The same command with its input not a terminal: the password is refused rather than read, and
  // nothing is sent.
  auto r = Run({"user", "register", "carol", "carol@example.org"}, {.stdin_text = "pw\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("FATAL"));
  EXPECT_TRUE(server.RequestsTo("POST", "/api/v2/users").empty());
}

TEST_F(UserCommands, RefusedRegistrationDoesNotShowThePassword) {
  server.On("POST", "/api/v2/users", Reply::Error(400, 400, "username taken"));
  auto r = Run({"user", "register", "carol", "carol@example.org"},
               {.stdin_text = "s3cr3t-pw\n", .terminal = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not register user"));
  // The failing path prints an error about a request that held the password, so it is checked
  // separately from the successful one.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("s3cr3t-pw")));
}

// Every command that needs a login ends in the same fatal line.
TEST_F(UserCommands, NotLoggedInEndsWithTheFatalLine) {
  // Some rows are also short of arguments, such as components token with a type but no ID. They
  // must still give the login message, not one about the arguments.
  const std::vector<std::vector<std::string>> commands = {
      {"user"},
      {"applications", "list"},
      {"applications", "add", "only-one-arg"},  // the login is checked before the arguments
      {"applications", "collaborators", "add", "app", "bob"},
      {"gateways", "list"},
      {"gateways", "collaborators", "delete", "gw", "bob"},
      {"clients", "list"},
      {"components", "list"},
      {"components", "token", "handler"},
  };
  for (const auto& args : commands) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args.back();
    EXPECT_THAT(r.out, HasSubstr(kNotLoggedIn)) << args[0] << " " << args.back();
  }
  // Checked once after the loop, as the requests are never cleared in between: none of the
  // commands may contact the server without a login.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace vyn::acmdtest
