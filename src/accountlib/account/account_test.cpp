/*
 * Runs the account client against a test server and checks both directions: the request an
 * operation sends, and the record or error it makes of a prepared reply. The fixture fixes the
 * clock, so that token expiries compare exactly, and its accounts get tokens that spell out the
 * scope they were asked for. A reply has to be set with On before the call that reads it. The last
 * tests compare the ways of reading a listing (whole, streamed, handed over by callback, as
 * summaries), where the order of records and errors matters.
 */
#include "accountlib/account/account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "testing/accountserver/accountserver.h"
#include "utils/errors/gtest.h"

namespace vyn::account {
namespace {

using testing::AccountServer;
using testing::Reply;

// Narrows a scope to a token that names it.
struct NamingManager : tokens::Manager {
  // Asked for "apps:demo" it gives "s:apps:demo", so the Authorization header shows the scope an
  // operation requested. A request with the account's own token shows "full" instead.
  Result<std::string> TokenForScope(const std::string& scope) override { return "s:" + scope; }
};

// An arbitrary fixed instant. Expiries are computed from it, so the tests can demand equality
// instead of a tolerance.
const time::Instant kNow = time::Instant::FromUnix(1800000000);

// Shared set-up: a fixed clock, a server, and helpers that build an account and capture a single
// request.
class AccountTest : public ::testing::Test {
 protected:
  // Must come before any reply with "expires_in" is decoded, as the expiry is counted from this
  // clock.
  void SetUp() override { accountutil::SetClock(std::make_shared<accountutil::FakeClock>(kNow)); }
  // The clock is set through a free function and not on the account, so the fake one would
  // otherwise outlast the test.
  void TearDown() override { accountutil::SetClock(nullptr); }

  // Builds a fresh account on each call, so nothing but the server's state links two calls in a
  // test. The User-Agent is a marker that the request table looks for, and the no-op logger
  // replaces the one that writes to standard output.
  Account Make() {
    Account a = Account::NewWithManager(server.URL(), "full", std::make_shared<NamingManager>());
    a.WithHeader("User-Agent", "vynctl/test").WithLogger(log::Noop());
    return a;
  }
  // Answers everything with `body` and returns what arrived for one call.
  testing::RecordedRequest Only(const std::function<void(const Account&)>& call) {
    // Drops what earlier calls sent, so that the count below concerns this call alone.
    server.ClearRequests();
    call(Make());
    auto seen = server.Requests();
    // An expectation and not an assertion: the fatal macros of GoogleTest return without a value
    // and do not compile in a function that returns one.
    EXPECT_EQ(seen.size(), 1u);
    // With no request the test has already failed; the empty record keeps the caller's comparisons
    // from indexing an empty list.
    return seen.empty() ? testing::RecordedRequest() : seen[0];
  }

  // GoogleTest builds a new fixture object for each test, so replies and recorded requests do not
  // carry over from one test to the next.
  AccountServer server;
};

// Looks at the outgoing side only. No reply is prepared and the results are thrown away, so a row
// passes or fails on what reached the server, whatever the client made of the answer.
TEST_F(AccountTest, EveryOperationSendsItsRequest) {
  struct Case {
    // Used only to label failures; rows that call the same method with other arguments add a few
    // words to tell them apart.
    std::string name;
    std::function<void(const Account&)> call;
    // An empty authorization stands for a request without that header, and an empty body for a
    // request that sends none.
    std::string method, target, authorization, body;
  };
  const types::AppEUI eui = *types::ParseAppEUI("70B3D57EF0000024");
  // The scope is left unset and the flags keep their defaults. The expected bodies show that both
  // are still written, as "scope":null and as false, so an edit sends the whole client and not
  // just the members filled in here.
  OAuthClient client;
  client.Name = "c";
  client.Description = "d";
  client.Grants = std::vector<std::string>{"authorization_code"};
  const std::vector<Case> cases = {
      {"ListApplications", [](auto& a) { (void)a.ListApplications(); }, "GET", "/api/v2/applications", "Bearer s:apps", ""},
      {"ListApplicationsWithDeleted", [](auto& a) { (void)a.ListApplicationsWithDeleted(); }, "GET", "/api/v2/applications?deleted=1", "Bearer s:apps", ""},
      {"StreamApplications", [](auto& a) { (void)a.StreamApplications(); }, "GET", "/api/v2/applications", "Bearer full", ""},
      {"StreamApplicationsWithDeleted", [](auto& a) { (void)a.StreamApplicationsWithDeleted(); }, "GET", "/api/v2/applications?deleted=1", "Bearer full", ""},
      {"FindApplication", [](auto& a) { (void)a.FindApplication("a/b"); }, "GET", "/api/v2/applications/a%2Fb", "Bearer s:apps:a/b", ""},
      {"CreateApplication", [&](auto& a) { (void)a.CreateApplication("demo", "Demo <app>", std::vector<types::AppEUI>{eui}); }, "POST", "/api/v2/applications", "Bearer full", "{\"name\":\"Demo \\u003capp\\u003e\",\"id\":\"demo\",\"euis\":[\"70B3D57EF0000024\"]}\n"},
      {"CreateApplication unset EUIs", [](auto& a) { (void)a.CreateApplication("demo", "", std::nullopt); }, "POST", "/api/v2/applications", "Bearer full", "{\"name\":\"\",\"id\":\"demo\",\"euis\":null}\n"},
      {"DeleteApplication", [](auto& a) { (void)a.DeleteApplication("demo"); }, "DELETE", "/api/v2/applications/demo", "Bearer s:apps:demo", ""},
      {"ChangeName", [](auto& a) { (void)a.ChangeName("demo", "New"); }, "PATCH", "/api/v2/applications/demo", "Bearer s:apps:demo", "{\"name\":\"New\"}\n"},
      {"ChangeName empty", [](auto& a) { (void)a.ChangeName("demo", ""); }, "PATCH", "/api/v2/applications/demo", "Bearer s:apps:demo", "{}\n"},
      {"RestoreApp", [](auto& a) { (void)a.RestoreApp("demo"); }, "POST", "/api/v2/applications/demo/restore", "Bearer s:apps:demo", ""},
      {"Grant", [](auto& a) { (void)a.Grant("demo", "jo", std::vector<Right>{"settings"}); }, "PUT", "/api/v2/applications/demo/collaborators/jo", "Bearer s:apps:demo", "{\"rights\":[\"settings\"]}\n"},
      {"Grant unset rights", [](auto& a) { (void)a.Grant("demo", "jo", std::nullopt); }, "PUT", "/api/v2/applications/demo/collaborators/jo", "Bearer s:apps:demo", "{\"rights\":null}\n"},
      {"Grant no rights", [](auto& a) { (void)a.Grant("demo", "jo", std::vector<Right>{}); }, "PUT", "/api/v2/applications/demo/collaborators/jo", "Bearer s:apps:demo", "{\"rights\":[]}\n"},
      {"Retract", [](auto& a) { (void)a.Retract("demo", "jo"); }, "DELETE", "/api/v2/applications/demo/collaborators/jo", "Bearer s:apps:demo", ""},
      {"AppCollaborators", [](auto& a) { (void)a.AppCollaborators("demo"); }, "GET", "/api/v2/applications/demo/collaborators", "Bearer s:apps:demo", ""},
      {"AppRights", [](auto& a) { (void)a.AppRights("demo"); }, "GET", "/api/v2/applications/demo/rights", "Bearer s:apps:demo", ""},
      {"AddAccessKey", [](auto& a) { (void)a.AddAccessKey("demo", "k", std::vector<Right>{"messages:up:r"}); }, "POST", "/api/v2/applications/demo/access-keys", "Bearer s:apps:demo", "{\"name\":\"k\",\"rights\":[\"messages:up:r\"]}\n"},
      {"RemoveAccessKey", [](auto& a) { (void)a.RemoveAccessKey("demo", "k 1"); }, "DELETE", "/api/v2/applications/demo/access-keys/k%201", "Bearer s:apps:demo", ""},
      {"AddEUI", [&](auto& a) { (void)a.AddEUI("demo", eui); }, "PUT", "/api/v2/applications/demo/euis/70B3D57EF0000024", "Bearer s:apps:demo", ""},
      {"AddEUI zero", [](auto& a) { (void)a.AddEUI("demo", types::AppEUI()); }, "PUT", "/api/v2/applications/demo/euis/", "Bearer s:apps:demo", ""},
      {"GenerateEUI", [](auto& a) { (void)a.GenerateEUI("demo"); }, "POST", "/api/v2/applications/demo/euis", "Bearer s:apps:demo", ""},
      {"RemoveEUI", [&](auto& a) { (void)a.RemoveEUI("demo", eui); }, "DELETE", "/api/v2/applications/demo/euis/70B3D57EF0000024", "Bearer s:apps:demo", ""},
      {"ExchangeAppKeyForToken", [](auto& a) { (void)a.ExchangeAppKeyForToken("demo", "key"); }, "POST", "/api/v2/applications/token", "Bearer full", "{\"username\":\"demo\",\"password\":\"key\"}\n"},
      {"ListOAuthClients", [](auto& a) { (void)a.ListOAuthClients(); }, "GET", "/api/v2/clients", "Bearer s:clients", ""},
      {"FindOAuthClient", [](auto& a) { (void)a.FindOAuthClient("c"); }, "GET", "/api/v2/clients/c", "Bearer s:clients", ""},
      {"CreateOAuthClient", [&](auto& a) { (void)a.CreateOAuthClient(client); }, "POST", "/api/v2/clients", "Bearer s:clients", "{\"name\":\"c\",\"description\":\"d\",\"grants\":[\"authorization_code\"],\"scope\":null,\"accepted\":false,\"rejected\":false,\"official\":false}\n"},
      {"EditOAuthClient", [&](auto& a) { (void)a.EditOAuthClient("c", client); }, "PATCH", "/api/v2/clients/c", "Bearer s:clients", "{\"name\":\"c\",\"description\":\"d\",\"grants\":[\"authorization_code\"],\"scope\":null,\"accepted\":false,\"rejected\":false,\"official\":false}\n"},
      {"RemoveOAuthClient", [](auto& a) { (void)a.RemoveOAuthClient("c"); }, "DELETE", "/api/v2/clients/c", "Bearer s:clients", ""},
      {"ListComponents", [](auto& a) { (void)a.ListComponents(); }, "GET", "/api/v2/components", "Bearer full", ""},
      {"FindRouter", [](auto& a) { (void)a.FindRouter("r1"); }, "GET", "/api/v2/components/routers/r1", "Bearer s:components:r1", ""},
      {"CreateHandler", [](auto& a) { (void)a.CreateHandler("h1"); }, "POST", "/api/v2/components/handlers", "Bearer full", "{\"id\":\"h1\"}\n"},
      {"BrokerToken", [](auto& a) { (void)a.BrokerToken("b1"); }, "GET", "/api/v2/components/brokers/b1/token", "Bearer s:components:b1", ""},
      {"GrantHandlerRights", [](auto& a) { (void)a.GrantHandlerRights("h1", "jo", std::vector<Right>{"x"}); }, "PUT", "/api/v2/components/handlers/h1/collaborators/jo", "Bearer s:components:h1", "{\"rights\":[\"x\"]}\n"},
      {"RetractRouterRights", [](auto& a) { (void)a.RetractRouterRights("r1", "jo"); }, "DELETE", "/api/v2/components/routers/r1/collaborators/jo", "Bearer s:components:r1", ""},
      {"RegisterUser", [](auto& a) { (void)a.RegisterUser("", "jo@example.net", "pw"); }, "POST", "/api/v2/users", "", "{\"email\":\"jo@example.net\",\"password\":\"pw\"}\n"},
      {"Profile", [](auto& a) { (void)a.Profile(); }, "GET", "/api/v2/users/me", "Bearer full", ""},
      {"EditProfile empty", [](auto& a) { (void)a.EditProfile(Profile{}); }, "PATCH", "/api/v2/users/me", "Bearer full", "{}\n"},
      {"EditProfile", [](auto& a) { (void)a.EditProfile(Profile{"jo", "", std::make_shared<Name>(Name{"Jo", ""})}); }, "PATCH", "/api/v2/users/me", "Bearer full", "{\"username\":\"jo\",\"name\":{\"first\":\"Jo\",\"last\":\"\"}}\n"},
      {"EditPassword", [](auto& a) { (void)a.EditPassword("old", "new"); }, "PATCH", "/api/v2/users/me", "Bearer full", "{\"old_password\":\"old\",\"password\":\"new\"}\n"},
      {"AuthorizedClients", [](auto& a) { (void)a.AuthorizedClients(); }, "GET", "/api/v2/users/me/authorized-clients", "Bearer full", ""},
      {"RemoveAuthorizedClient", [](auto& a) { (void)a.RemoveAuthorizedClient("c"); }, "DELETE", "/api/v2/users/me/authorized-clients/c", "Bearer full", ""},
      {"ListGateways", [](auto& a) { (void)a.ListGateways(); }, "GET", "/api/v2/gateways", "Bearer full", ""},
      {"StreamGateways", [](auto& a) { (void)a.StreamGateways(); }, "GET", "/api/v2/gateways", "Bearer full", ""},
      {"FindGateway", [](auto& a) { (void)a.FindGateway("gw"); }, "GET", "/api/v2/gateways/gw", "Bearer s:gateways:gw", ""},
      {"RegisterGateway", [](auto& a) { (void)a.RegisterGateway("gw", "EU_863_870", {}); }, "POST", "/api/v2/gateways", "Bearer full", "{\"id\":\"gw\",\"frequency_plan\":\"EU_863_870\"}\n"},
      {"RegisterGateway full", [](auto& a) { (void)a.RegisterGateway("gw", "EU", GatewaySettings{std::make_shared<Location>(Location{4.5, 52.25, 3}), {{"b", 1}, {"a", "x"}}, "r1", {"f"}}); }, "POST", "/api/v2/gateways", "Bearer full", "{\"id\":\"gw\",\"frequency_plan\":\"EU\",\"antenna_location\":{\"longitude\":4.5,\"latitude\":52.25,\"altitude\":3},\"attributes\":{\"a\":\"x\",\"b\":1},\"router\":\"r1\"}\n"},
      {"GetGatewayToken", [](auto& a) { (void)a.GetGatewayToken("gw"); }, "GET", "/api/v2/gateways/gw/token", "Bearer s:gateways:gw", ""},
      {"DeleteGateway", [](auto& a) { (void)a.DeleteGateway("gw"); }, "DELETE", "/api/v2/gateways/gw", "Bearer s:gateways:gw", ""},
      {"GrantGatewayRights", [](auto& a) { (void)a.GrantGatewayRights("gw", "jo", std::vector<Right>{"gateway:delete"}); }, "PUT", "/api/v2/gateways/gw/collaborators/jo", "Bearer s:gateways:gw", "{\"rights\":[\"gateway:delete\"]}\n"},
      {"RetractGatewayRights", [](auto& a) { (void)a.RetractGatewayRights("gw", "jo"); }, "DELETE", "/api/v2/gateways/gw/collaborators/jo", "Bearer s:gateways:gw", ""},
      {"EditGateway empty", [](auto& a) { (void)a.EditGateway("gw", {}); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{}\n"},
      {"EditGateway false", [](auto& a) { GatewayEdits e; e.LocationPublic = false; e.FallbackRouters = std::vector<std::string>{}; (void)a.EditGateway("gw", e); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"location_public\":false,\"fallback_routers\":[]}\n"},
      {"GatewayRights", [](auto& a) { (void)a.GatewayRights("gw"); }, "GET", "/api/v2/gateways/gw/rights", "Bearer s:gateways:gw", ""},
      {"GatewayCollaborators", [](auto& a) { (void)a.GatewayCollaborators("gw"); }, "GET", "/api/v2/gateways/gw/collaborators", "Bearer s:gateways:gw", ""},
      {"FrequencyPlans", [](auto& a) { (void)a.FrequencyPlans(); }, "GET", "/api/v2/frequency-plans", "", ""},
      {"TransferOwnership", [](auto& a) { (void)a.TransferOwnership("gw", "jo"); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"owner\":\"jo\"}\n"},
      {"ChangeFrequencyPlan", [](auto& a) { (void)a.ChangeFrequencyPlan("gw", "US"); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"frequency_plan\":\"US\"}\n"},
      {"ChangeLocation", [](auto& a) { (void)a.ChangeLocation("gw", 52.5, 4.25); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"antenna_location\":{\"longitude\":4.25,\"latitude\":52.5,\"altitude\":0}}\n"},
      {"ChangeAltitude", [](auto& a) { (void)a.ChangeAltitude("gw", 12); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"antenna_location\":{\"longitude\":0,\"latitude\":0,\"altitude\":12}}\n"},
      {"ChangeRouter", [](auto& a) { (void)a.ChangeRouter("gw", "r2"); }, "PATCH", "/api/v2/gateways/gw", "Bearer s:gateways:gw", "{\"router\":\"r2\"}\n"},
  };
  for (const auto& c : cases) {
    // The comparisons below sit in a loop, so without the trace a failure would not tell which row
    // it belongs to.
    SCOPED_TRACE(c.name);
    testing::RecordedRequest r = Only(c.call);
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.target);
    // Asks for presence first, so that a missing header compares equal to the empty string in the
    // table.
    EXPECT_EQ(r.HasHeader("Authorization") ? r.Header("Authorization") : "", c.authorization);
    EXPECT_EQ(r.body, c.body);
    // Checked for the rows without authorisation too: extra headers do not depend on the strategy
    // an operation uses.
    EXPECT_EQ(r.Header("User-Agent"), "vynctl/test");
  }
}

// Bad arguments must be refused before any request leaves. The errors are compared word for word,
// and the server's record is checked once, after all the calls.
TEST_F(AccountTest, LocalChecksSendNothing) {
  Account a = Make();
  // The type is matched with its case, so "Router" is unknown although "router" is valid.
  EXPECT_EQ(a.FindComponent("Router", "r").error().Text(), "Invalid component type `Router`");
  // The message names the field of the request record, "AppID", and not the JSON member "id" that
  // is sent.
  EXPECT_EQ(a.CreateApplication("", "x", std::nullopt).error().Text(),
            "Got an illegal request body: AppID: non zero value required");
  // Both faults are reported in one error, joined by ";" without a space, so the check does not
  // stop at the first.
  EXPECT_EQ(a.AddAccessKey("demo", "", std::vector<Right>{}).error().Text(),
            "Got an illegal request body: Name: non zero value required;Rights: non zero value required");
  // The type is valid here, so it is the empty ID that stops the call.
  EXPECT_EQ(a.CreateComponent("handler", "").Text(),
            "Got an illegal request body: ID: non zero value required");
  // Both arguments are empty, yet only the ID is named: it is checked before the frequency plan.
  // The next call supplies the ID to reach the second check.
  EXPECT_EQ(a.RegisterGateway("", "", {}).error().Text(), "Cannot create gateway: no ID given");
  EXPECT_EQ(a.RegisterGateway("gw", "", {}).error().Text(),
            "Cannot create gateway: no frequency plan given");
  // Covers every call above, since nothing in this test clears the record.
  EXPECT_TRUE(server.Requests().empty());
}

// Looks at the incoming side: how prepared answers become records, including the members that are
// computed and not just copied.
TEST_F(AccountTest, ReadsResults) {
  // The member "new" is read by no expectation below; it is there because its presence must not
  // make the decoding fail.
  server.On("GET", "/api/v2/applications/demo",
            Reply::JSON(200, R"({"id":"demo","name":"Demo","euis":["70B3D57EF0000024"],"created":"2017-05-11T08:32:12Z",
              "access_keys":[{"name":"k","key":"secret","rights":["settings"]}],"collaborators":[{"username":"jo","rights":["settings"]}],"new":1})"));
  Result<Application> app = Make().FindApplication("demo");
  // Fatal, because the lines below dereference the result.
  ASSERT_TRUE(app.ok()) << app.error().Text();
  EXPECT_EQ(app->EUIs.at(0).String(), "70B3D57EF0000024");
  EXPECT_TRUE(app->AccessKeys.at(0).HasRight("settings"));
  EXPECT_TRUE(app->Collaborators.at(0).HasRight("settings"));
  EXPECT_EQ(app->Created, *accountutil::ParseRFC3339("2017-05-11T08:32:12Z"));

  // The server sends a lifetime in seconds, and the record holds an instant: 3600 counted from the
  // fixed clock gives one hour after kNow.
  server.On("POST", "/api/v2/applications/token", Reply::JSON(200, R"({"access_token":"t","expires_in":3600})"));
  Result<oauth::Token> token = Make().ExchangeAppKeyForToken("demo", "k");
  EXPECT_EQ(token->AccessToken, "t");
  EXPECT_EQ(token->Expiry, kNow.Add(std::chrono::hours(1)));

  // The same text is served alone and inside a list, because the two calls treat its token
  // differently. Read alone, the 60 seconds become an expiry one minute after kNow.
  const char* gateway = R"({"id":"gw","token":{"access_token":"g","expires_in":60},"router":{"id":"r1"}})";
  server.On("GET", "/api/v2/gateways/gw", Reply::JSON(200, gateway));
  Result<Gateway> found = Make().FindGateway("gw");
  ASSERT_TRUE(found.ok()) << found.error().Text();
  EXPECT_EQ(found->Token->Expiry, kNow.Add(std::chrono::minutes(1)));
  EXPECT_EQ(found->Router->ID, "r1");
  server.On("GET", "/api/v2/gateways", Reply::JSON(200, std::string("[") + gateway + "]"));
  Result<std::vector<Gateway>> list = Make().ListGateways();
  ASSERT_TRUE(list.ok()) << list.error().Text();
  EXPECT_EQ(list->at(0).Token->AccessToken, "g");
  // In the listing the token is read in its own form, so "expires_in" sets no expiry and the
  // instant stays zero, although the access token itself is there.
  EXPECT_TRUE(list->at(0).Token->Expiry.IsZero());

  // A null answer is a success that holds a null pointer, so callers have to test the pointer as
  // well as the result.
  server.On("GET", "/api/v2/clients/none", Reply::JSON(200, "null"));
  EXPECT_EQ(*Make().FindOAuthClient("none"), nullptr);

  // The plans arrive as an object and keep its keys, so a plan is looked up by "EU" and not by
  // position.
  server.On("GET", "/api/v2/frequency-plans", Reply::JSON(200, R"({"EU":{"id":"EU","base_freq":868}})"));
  EXPECT_EQ(Make().FrequencyPlans()->at("EU").BaseFrequency, 868);

  // The server's message is kept and put behind the operation's own prefix.
  server.On("GET", "/api/v2/users/me", Reply::Error(401, 401, "expired"));
  EXPECT_EQ(Make().Profile().error().Text(), "Could not get user profile: expired");
  // The space is written even when the last name is empty, hence the trailing blank.
  EXPECT_EQ((Name{"Jo", ""}).String(), "Jo ");
}

// Shows when a stream reports a fault: on opening if the answer is no array, otherwise only on
// reaching the bad element.
TEST_F(AccountTest, StreamsReadElementByElement) {
  // The blanks around brackets, elements and the comma are deliberate: the stream has to skip them
  // between records.
  server.On("GET", "/api/v2/applications", Reply::JSON(200, R"( [ {"id":"a"} , {"id":"b"} ] )"));
  Result<ApplicationStream> stream = Make().StreamApplications();
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(stream->Next()->ID, "a");
  EXPECT_EQ(stream->Next()->ID, "b");
  // The end of the list arrives as an error value, so a reading loop must tell it apart from a
  // real failure.
  EXPECT_EQ(stream->Next().error(), errors::EndOfStream());
  EXPECT_FALSE(stream->Close());

  // The new reply takes the place of the earlier one for the same method and path. An empty array
  // opens normally and ends at the first read.
  server.On("GET", "/api/v2/applications", Reply::JSON(200, "[]"));
  EXPECT_EQ(Make().StreamApplications()->Next().error(), errors::EndOfStream());

  // The text breaks off inside the second element. Opening succeeds and "a" is still delivered, as
  // the body is not checked as a whole first; the next read then reports the cut.
  server.On("GET", "/api/v2/applications", Reply::JSON(200, R"([{"id":"a"},{"id":)"));
  Result<ApplicationStream> cut = Make().StreamApplications();
  EXPECT_EQ(cut->Next()->ID, "a");
  EXPECT_EQ(cut->Next().error().Text(), "unexpected EOF");

  server.On("GET", "/api/v2/gateways", Reply::JSON(200, R"([{"id":"g","token":{"access_token":"x","expires_in":10}}])"));
  Result<GatewayStream> gateways = Make().StreamGateways();
  ASSERT_TRUE(gateways.ok());
  // Unlike the gateway listing above, the stream converts each token, so 10 seconds become an
  // expiry ten seconds after kNow.
  EXPECT_EQ(gateways->Next()->Token->Expiry, kNow.Add(std::chrono::seconds(10)));

  // The text does not begin an array, so the call itself fails and no stream is handed out.
  server.On("GET", "/api/v2/gateways", Reply::Text(200, "oops"));
  EXPECT_FALSE(Make().StreamGateways().ok());
}

// The listing handed over one record at a time gives what the list gives,
// with the list's error: bad text anywhere wins over a record before it.
TEST_F(AccountTest, ListingsOneAtATimeGiveTheListAndItsError) {
  // Each row gives one answer, the IDs delivered and the final error. With a number as the second
  // ID, "a" is delivered and the type error is reported, and the valid "c" after it is not handed
  // over. If the text after that number is cut off or malformed, the syntax error replaces the
  // type error, so the rest is still scanned. In the last row the bad "id" is reported although
  // the bad "rights" stand before it in the text.
  struct Case {
    std::string body;
    std::vector<std::string> ids;  // handed over before the end or the error
    // Empty when the listing succeeds; the "null" row is such a case and counts as a list without
    // records.
    std::string error;
  } cases[] = {
      {R"([{"id":"a"},{"id":"b"}])", {"a", "b"}, ""},
      {"null", {}, ""},
      {R"({"id":"a"})", {}, "json: cannot unmarshal object into value of type array"},
      {R"([{"id":"a"},{"id":5},{"id":"c"}])", {"a"}, R"(json: cannot unmarshal number into field "id" of type string)"},
      {R"([{"id":"a"},{"id":5},{"id":)", {"a"}, "unexpected EOF"},
      {R"([{"id":"a"},{"id":5},{"id"}])", {"a"},
       "parse error at line 1, column 27: syntax error while parsing object separator - unexpected '}'; expected ':'"},
      // Members the summaries only count are checked all the same.
      {R"([{"id":"a","euis":["70B3D57EF0000024"]},{"id":"b","euis":["70B3D57EF00000"]}])", {"a"},
       "Invalid input: 70B3D57EF00000 is not hex"},
      {R"([{"id":"a","euis":[7]}])", {}, "json: cannot unmarshal number into value of type AppEUI"},
      {R"([{"id":"a","euis":{}}])", {}, "json: cannot unmarshal object into value of type array"},
      {R"([{"id":"a","access_keys":[{"name":"k","rights":["settings",false]}]}])", {},
       "json: cannot unmarshal bool into value of type string"},
      {R"([{"id":"a","access_keys":[{"key":1}]}])", {}, R"(json: cannot unmarshal number into field "key" of type string)"},
      {R"([{"id":"a","collaborators":[{"username":"jo","rights":null},{"username":[]}]}])", {},
       R"(json: cannot unmarshal array into field "username" of type string)"},
      {R"([{"id":"a","collaborators":[null,"jo"]}])", {}, "json: cannot unmarshal string into value of type object"},
      {R"([{"id":"a","created":"2017-05-11 08:32"}])", {}, R"(parsing time "2017-05-11 08:32": not RFC 3339)"},
      {R"([{"id":"a","euis":[],"euis":["x"]}])", {}, "Invalid input: x is not hex"},
      {R"([{"id":"a","collaborators":[{"rights":[1]}],"id":2}])", {},
       R"(json: cannot unmarshal number into field "id" of type string)"},
  };
  // Sends every body through the three forms of the listing, so that a change to one of them
  // cannot drift from the others unnoticed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Set once per row and read three times below: a reply stays in place after it has been
    // served.
    server.On("GET", "/api/v2/applications", Reply::JSON(200, c.body));
    std::vector<std::string> ids;
    Error err = Make().ListApplications([&](Application&& app) { ids.push_back(app.ID); });
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(err.Text(), c.error);
    Result<std::vector<Application>> list = Make().ListApplications();
    // The full listing gives either all records or an error, so for the failing rows there are no
    // partial IDs to compare, only the error.
    EXPECT_EQ(list.ok() ? "" : list.error().Text(), c.error);
    std::vector<std::string> summaries;
    // Summaries must stop at the same record with the same error, even where the fault lies in a
    // list that they do not keep.
    err = Make().ListApplicationSummaries([&](ApplicationSummary&& app) { summaries.push_back(app.ID); });
    EXPECT_EQ(summaries, c.ids);
    EXPECT_EQ(err.Text(), c.error);
  }
  // A summary counts what the application holds.
  server.On("GET", "/api/v2/applications",
            Reply::JSON(200, R"([{"id":"a","name":"A","euis":["70B3D57EF0000024","70B3D57EF0000025"],)"
                             R"("access_keys":[{"name":"k","key":"vyn-key.x","rights":["settings"]}],"collaborators":null,)"
                             R"("created":"2017-05-11T08:32:12.52Z"},{"id":"b","collaborators":[{},{},{}]}])"));
  // One entry per application, in the order EUIs, access keys, collaborators.
  std::vector<std::vector<size_t>> counts;
  ASSERT_OK(Make().ListApplicationSummaries([&](ApplicationSummary&& app) {
    // The second application has no "name" member, which reads as an empty name and not as an
    // error.
    EXPECT_EQ(app.Name, app.ID == "a" ? "A" : "");
    counts.push_back({app.EUIs.size, app.AccessKeys.size, app.Collaborators.size});
  }));
  // The first application has two EUIs, one key and a null collaborator list, which counts as 0.
  // The second lacks the first two lists, giving 0 and 0, and its three empty collaborator objects
  // still count as 3.
  EXPECT_EQ(counts, (std::vector<std::vector<size_t>>{{2, 1, 0}, {0, 0, 3}}));
  // The callback form for gateways, checked here only for delivering the records in the server's
  // order.
  server.On("GET", "/api/v2/gateways", Reply::JSON(200, R"([{"id":"g1"},{"id":"g2"}])"));
  std::vector<std::string> gateways;
  ASSERT_OK(Make().ListGateways([&](Gateway&& gw) { gateways.push_back(gw.ID); }));
  EXPECT_EQ(gateways, (std::vector<std::string>{"g1", "g2"}));
}

}  // namespace
}  // namespace vyn::account
