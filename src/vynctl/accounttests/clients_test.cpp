// The OAuth client commands: the callback reachability classes of a
// request, the listing, editing and deletion.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Logs in and lets the server accept each new client. Whether a request is sent then depends on
// the callback test and the user's answer alone.
class ClientCommands : public AccountCommandTest {
 protected:
  void SetUp() override {
    LogIn();
    server.On("POST", "/api/v2/clients", Reply::JSON(201, R"({"name":"my-client"})"));
  }
};

TEST_F(ClientCommands, RequestTestsTheCallbackFirst) {
  struct Case {
    std::string name;
    int callback_status;  // 0: nothing listens at the URI
    std::string answer;
    std::string line;
    // Whether the confirmation question must appear. It is checked in both directions, so a
    // needless question fails the test too.
    bool asked;
    // Whether the client request reaches the server in the end.
    bool requested;
  };
  // A 401 passes like a 200, without a question: the URI answered, which is what is being tested.
  // The other outcomes ask first, and the empty line in the unreachable case counts as no, in
  // keeping with the "(y/N)" of the prompt.
  const std::vector<Case> cases = {
      {"401 counts as reachable", 401, "", "Callback URI seems to be reachable (returned 401)", false, true},
      {"200 counts as reachable", 200, "", "Callback URI seems to be reachable (returned 200)", false, true},
      {"404 asks, no aborts", 404, "n\n", "Callback URI was not found (404)", true, false},
      {"503 asks, no aborts", 503, "n\n", "Callback URI errored (503)", true, false},
      {"unreachable asks, no aborts", 0, "\n", "Callback URI test failed.", true, false},
      {"404 asks, yes requests", 404, "y\n", "Callback URI was not found (404)", true, true},
  };
  for (const auto& c : cases) {
    server.ClearRequests();
    std::string uri;
    if (c.callback_status == 0) {
      uri = "http://127.0.0.1:1/callback";  // a port no test server takes
    } else {
      uri = server.URL() + "/callback";
      // The test server plays the callback host as well as the account server, so the probe can be
      // inspected below.
      server.On("GET", "/callback", Reply::JSON(c.callback_status, "{}"));
    }
    // The scopes come as one comma-separated value and the grants as a repeated flag; both forms
    // must end up as JSON lists.
    auto r = Run({"clients", "request", "my-client", "My client", "--uri", uri, "--scope", "profile,gateways",
                  "--grants", "authorization_code", "--grants", "refresh_token"},
                 {.stdin_text = c.answer});
    // The status is 0 in the aborted cases too, so only the output and the requests tell the
    // outcomes apart.
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr("Testing Callback URI: " + uri + "?code=test&state=test")) << c.name;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << c.name;
    EXPECT_EQ(r.out.find("Are you sure the URI is correct? (y/N)") != std::string::npos, c.asked) << c.name;
    auto bodies = Bodies(server, "POST", "/api/v2/clients");
    // Must be an ASSERT, since bodies[0] is read below and does not exist if the request was not
    // sent.
    ASSERT_EQ(bodies.size(), c.requested ? 1u : 0u) << c.name;
    if (c.requested) {
      EXPECT_THAT(r.out, HasSubstr("OAuth client requested")) << c.name;
      EXPECT_EQ(bodies[0]["name"], "my-client");
      EXPECT_EQ(bodies[0]["description"], "My client");
      EXPECT_EQ(bodies[0]["uri"], uri);
      EXPECT_EQ(bodies[0]["scope"], nlohmann::json({"profile", "gateways"}));
      EXPECT_EQ(bodies[0]["grants"], nlohmann::json({"authorization_code", "refresh_token"}));
    } else {
      EXPECT_THAT(r.out, HasSubstr("Aborting")) << c.name;
    }
    if (c.callback_status != 0) {
      // Looked up by path alone; the query string is part of the recorded target and is compared
      // on its own.
      auto probes = server.RequestsTo("GET", "/callback");
      ASSERT_EQ(probes.size(), 1u) << c.name;
      EXPECT_EQ(probes[0].target, "/callback?code=test&state=test");
      // The callback URI may belong to any host, so the user's login must not travel with the
      // probe.
      EXPECT_FALSE(probes[0].HasHeader("Authorization")) << c.name;
    }
  }
}

// Without --uri the probe address is nothing but the query string, which cannot be reached. The
// command therefore asks, and goes on after "y".
TEST_F(ClientCommands, RequestWithoutFlagsSendsEmptyListsAfterConfirmation) {
  auto r = Run({"clients", "request", "my-client", "My client"}, {.stdin_text = "y\n"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Testing Callback URI: ?code=test&state=test"));
  EXPECT_THAT(r.out, HasSubstr("Callback URI test failed."));
  auto bodies = Bodies(server, "POST", "/api/v2/clients");
  ASSERT_EQ(bodies.size(), 1u);
  // Lists that were not given must be sent as [], not as null or left out; a missing key would
  // read as null here and fail.
  EXPECT_EQ(bodies[0]["scope"], nlohmann::json::array());
  EXPECT_EQ(bodies[0]["grants"], nlohmann::json::array());
  // Accepts both a missing uri and an empty one.
  EXPECT_FALSE(bodies[0].contains("uri") && bodies[0]["uri"] != "");
}

TEST_F(ClientCommands, ListSortsByNameAndShowsStatus) {
  // The server returns b-client first to show that the command does the sorting. That client is
  // both accepted and rejected, and "Rejected" wins; a-client has neither mark and is shown as
  // "Pending".
  server.On("GET", "/api/v2/clients",
            Reply::JSON(200, R"([{"name":"b-client","uri":"https://b.example/cb","secret":"s2","scope":["profile"],"grants":["password"],"accepted":true,"rejected":true},)"
                             R"({"name":"a-client","uri":"https://a.example/cb","secret":"s1","scope":["apps","gateways"],"grants":["authorization_code"]}])"));
  // The extra argument is accepted and has no effect on the list.
  auto r = Run({"clients", "list", "ignored"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Found 2 OAuth clients:"));
  EXPECT_THAT(r.out, HasSubstr("\n\nName    \tURI                 \tSecret\tScope          \tGrants              \tStatus  \n"
                               "a-client\thttps://a.example/cb\ts1    \t[apps gateways]\t[authorization_code]\tPending \n"
                               "b-client\thttps://b.example/cb\ts2    \t[profile]      \t[password]          \tRejected\n\n"));

  server.On("GET", "/api/v2/clients", Reply::JSON(200, "[]"));
  auto none = Run({"clients", "list"});
  EXPECT_EQ(none.status, 0);
  EXPECT_THAT(none.out, HasSubstr("You don't have any OAuth client"));
}

TEST_F(ClientCommands, EditSendsTheWholeClientWithTheChanges) {
  const std::string stored =
      R"({"name":"c1","description":"old","secret":"sec","uri":"https://old.example/cb","grants":["password"],"scope":["apps"],"accepted":true,"rejected":false,"official":false})";
  server.On("GET", "/api/v2/clients/c1", Reply::JSON(200, stored));
  server.On("PATCH", "/api/v2/clients/c1", Reply::JSON(200, "{}"));

  // With no flags the client is still fetched, but nothing is sent back, and the run ends with
  // status 0.
  auto none = Run({"clients", "edit", "c1"});
  ASSERT_EQ(none.status, 0) << none.out;
  EXPECT_THAT(none.out, HasSubstr("Retrieving OAuth client..."));
  EXPECT_THAT(none.out, HasSubstr("No property to edit"));
  EXPECT_THAT(none.out, HasSubstr("OAuthClientName=c1"));
  EXPECT_TRUE(server.RequestsTo("PATCH", "/api/v2/clients/c1").empty());

  // The description flag left empty: only the URI changes.
  auto edit = Run({"clients", "edit", "c1", "--uri", "https://new.example/cb"});
  ASSERT_EQ(edit.status, 0) << edit.out;
  EXPECT_THAT(edit.out, HasSubstr("OAuth client edited"));
  auto bodies = Bodies(server, "PATCH", "/api/v2/clients/c1");
  ASSERT_EQ(bodies.size(), 1u);
  // The expected body is the stored client with one key replaced, so the secret, the grants and
  // the accepted mark must all go back unchanged.
  auto expected = nlohmann::json::parse(stored);
  expected["uri"] = "https://new.example/cb";
  EXPECT_EQ(bodies[0], expected);

  // "null" is valid JSON with status 200, so neither the status nor the parsing reports a problem;
  // the command has to notice that there is no client to edit.
  server.On("GET", "/api/v2/clients/nul", Reply::JSON(200, "null"));
  auto nul = Run({"clients", "edit", "nul", "--uri", "x"});
  EXPECT_EQ(nul.status, 1);
  EXPECT_THAT(nul.out, HasSubstr("No OAuth client returned by the server"));
}

TEST_F(ClientCommands, Delete) {
  server.On("DELETE", "/api/v2/clients/My-Client", Reply::JSON(200, "{}"));
  // Uses the singular "client" as the command name, and a name with capitals that must appear
  // unchanged in the path.
  auto r = Run({"client", "delete", "My-Client"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("OAuth client deleted successfully"));
  EXPECT_THAT(r.out, HasSubstr("OAuthClientName=My-Client"));
  server.On("DELETE", "/api/v2/clients/other", Reply::Error(404, 404, "not found"));
  auto refused = Run({"clients", "delete", "other"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, HasSubstr("Failed to delete OAuth client"));
  EXPECT_THAT(refused.out, HasSubstr("OAuthClientName=other"));
}

TEST_F(ClientCommands, HiddenFromTheRootHelp) {
  // The last check finds a command that is listed, so the two negative ones cannot pass on empty
  // output. Both streams are searched because the test does not care which one carries the help.
  auto r = Run({"help"});
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("clients")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("components")));
  EXPECT_THAT(r.out + r.err, HasSubstr("gateways"));
}

}  // namespace
}  // namespace vyn::acmdtest
