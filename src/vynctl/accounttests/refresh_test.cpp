// The commands that create or delete an object renew the stored token
// afterwards, so that the next run carries the changed rights.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;

// Does not log in by itself: each test stores a token with a name it can recognise afterwards.
class ForcedRefresh : public AccountCommandTest {};

TEST_F(ForcedRefresh, AfterEveryCommandThatChangesRights) {
  struct Case {
    std::vector<std::string> args;
    std::string method, target;
    std::string stdin_text;
  };
  server.On("POST", "/api/v2/applications", Reply::JSON(201, R"({"id":"test","euis":["0000000000000001"]})"));
  server.On("DELETE", "/api/v2/applications/test", Reply::JSON(200, "{}"));
  server.On("POST", "/api/v2/clients", Reply::JSON(201, "{}"));
  server.On("GET", "/callback", Reply::JSON(200, "{}"));
  server.On("POST", "/api/v2/components/routers", Reply::JSON(201, "{}"));
  server.On("POST", "/api/v2/gateways", Reply::JSON(201, R"({"id":"gw1"})"));
  // Only the deletion of an application is given input, a "y" line. The client's callback address
  // points at the fake server, where a route for it is scripted above.
  const std::vector<Case> cases = {
      {{"applications", "add", "test", "Test", "--skip-select"}, "POST", "/api/v2/applications", ""},
      {{"applications", "delete", "test"}, "DELETE", "/api/v2/applications/test", "y\n"},
      {{"clients", "request", "c", "C", "--uri", server.URL() + "/callback"}, "POST", "/api/v2/clients", ""},
      {{"components", "add", "router", "r1"}, "POST", "/api/v2/components/routers", ""},
      {{"gateways", "register", "gw1", "EU"}, "POST", "/api/v2/gateways", ""},
  };
  for (const auto& c : cases) {
    // The round before left "refreshed-token" in the file. Without a fresh login a command that
    // skips the refresh would still pass the check of the stored token.
    LogIn("before-" + c.args[0]);
    server.ClearRequests();
    auto r = Run(c.args, {.stdin_text = c.stdin_text});
    ASSERT_EQ(r.status, 0) << c.args[0] << " " << c.args[1] << "\n" << r.out << r.err;
    ASSERT_EQ(server.RequestsTo(c.method, c.target).size(), 1u) << c.args[0];
    auto refresh = server.RequestsTo("POST", "/users/token");
    ASSERT_EQ(refresh.size(), 1u) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(refresh[0].FormValue("grant_type"), "refresh_token");
    // The scripted reply hands out "refresh-2", so this value can only come from the login written
    // at the start of the round.
    EXPECT_EQ(refresh[0].FormValue("refresh_token"), "refresh-1");
    EXPECT_EQ(StoredToken()["access_token"], "refreshed-token") << c.args[0] << " " << c.args[1];
    // The refresh comes after the change, never before it.
    auto all = server.Requests();
    // Exactly one request of each kind was asserted above, so both indexes get set by the loop.
    // With the change at 0 and the refresh at 1 the check holds; two indexes left at 0 would fail
    // it, as the comparison is strict.
    size_t change = 0, renewal = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].method == c.method && all[i].path == c.target) change = i;
      if (all[i].path == "/users/token") renewal = i;
    }
    EXPECT_LT(change, renewal) << c.args[0];
  }
}

TEST_F(ForcedRefresh, NotAfterAFailedChange) {
  LogIn("before");
  // The refused registration changed no rights, so neither a refresh request nor a new stored
  // token may follow.
  server.On("POST", "/api/v2/gateways", Reply::Error(409, 409, "gateway already exists"));
  auto r = Run({"gateways", "register", "gw1", "EU"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not register gateway"));
  EXPECT_TRUE(server.RequestsTo("POST", "/users/token").empty());
  EXPECT_EQ(StoredToken()["access_token"], "before");
}

}  // namespace
}  // namespace vyn::acmdtest
