// The gateway commands: the edit flags as the body the server gets, the
// location bounds of a registration, and what info, list and token print.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class GatewayCommands : public AccountCommandTest {
 protected:
  void SetUp() override {
    LogIn();
    server.On("PATCH", "/api/v2/gateways/gw1", Reply::JSON(200, "{}"));
    // Answers with the ID taken from the request, so the ID a registration prints can be traced
    // back to what was sent.
    server.On("POST", "/api/v2/gateways", testing::Handler([](const testing::RecordedRequest& r) {
                auto body = nlohmann::json::parse(r.body);
                return Reply::JSON(201, nlohmann::json({{"id", body["id"]}}).dump());
              }));
  }
};

TEST_F(GatewayCommands, EditFlagsBecomeTheBody) {
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  };
  // With no flags an empty object is still sent. When both location flags are given, private wins
  // and the field is false. A public flag set to false adds no field at all, so switching a
  // setting off takes the private flag. A location is given latitude first, and its altitude is
  // filled in as 0.
  const std::vector<Case> cases = {
      {{}, "{}"},
      {{"--brand", "Acme"}, R"({"attributes":{"brand":"Acme"}})"},
      {{"--location-public", "--location-private"}, R"({"location_public":false})"},
      {{"--location-public"}, R"({"location_public":true})"},
      {{"--location-public=false"}, "{}"},
      {{"--status-public", "--owner-private"}, R"({"status_public":true,"owner_public":false})"},
      {{"--owner", "bob", "--frequency-plan", "EU_863_870", "--router", "vyn-router-eu"},
       R"({"owner":"bob","frequency_plan":"EU_863_870","router":"vyn-router-eu"})"},
      {{"--location", "52.37403,4.88968"}, R"({"antenna_location":{"longitude":4.88968,"latitude":52.37403,"altitude":0}})"},
      {{"--model", "M", "--antenna-type", "T", "--antenna-model", "AM", "--description", "D"},
       R"({"attributes":{"model":"M","antenna_type":"T","antenna_model":"AM","description":"D"}})"},
  };
  for (const auto& c : cases) {
    // The server keeps recording across runs. Without this the second case would find two PATCH
    // requests and fail the count below.
    server.ClearRequests();
    // The ID is given in upper case while the route and the expected output have gw1, so each case
    // also checks that the tool lowers it.
    std::vector<std::string> args = {"gateways", "edit", "GW1"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = Run(args);
    ASSERT_EQ(r.status, 0) << c.body << "\n" << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Edited gateway")) << c.body;
    EXPECT_THAT(r.out, HasSubstr("Gateway ID=gw1")) << c.body;
    auto bodies = Bodies(server, "PATCH", "/api/v2/gateways/gw1");
    // Has to end the test on a mismatch, since the next check reads the first element.
    ASSERT_EQ(bodies.size(), 1u) << c.body;
    // Compared as parsed JSON: the order of the fields does not matter, but an additional or
    // missing field fails.
    EXPECT_EQ(bodies[0], nlohmann::json::parse(c.body)) << c.body;
  }
}

TEST_F(GatewayCommands, EditWithABadLocationSendsNothing) {
  // 91 is just past the latitude limit of 90, while the longitude 0 is valid, so only the latitude
  // can be the cause.
  auto r = Run({"gateways", "edit", "gw1", "--location", "91,0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Invalid location"));
  // The location is refused before the request goes out, so the gateway is not edited in part.
  EXPECT_TRUE(server.RequestsTo("PATCH", "/api/v2/gateways/gw1").empty());
}

TEST_F(GatewayCommands, RegisterLocations) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
    std::string body;  // "" when nothing may be sent
  };
  // The limits themselves are allowed: 90,180 and -90,-180 are sent, while 90.5 and -180.1 are
  // refused. A location needs exactly two numbers with no blank after the comma. An empty
  // frequency plan and a missing one fail with different messages, because the missing one is
  // caught as a wrong argument count. An ID of the wrong form is refused as well.
  const std::vector<Case> cases = {
      {{"gw1", "EU"}, 0, "Registered Gateway", R"({"id":"gw1","frequency_plan":"EU"})"},
      {{"gw1", "US", "52.37403,4.88968"}, 0, "Gateway ID=gw1",
       R"({"id":"gw1","frequency_plan":"US","antenna_location":{"longitude":4.88968,"latitude":52.37403,"altitude":0}})"},
      {{"gw1", "US", "90,180"}, 0, "Registered Gateway",
       R"({"id":"gw1","frequency_plan":"US","antenna_location":{"longitude":180,"latitude":90,"altitude":0}})"},
      {{"gw1", "US", "-90,-180"}, 0, "Registered Gateway",
       R"({"id":"gw1","frequency_plan":"US","antenna_location":{"longitude":-180,"latitude":-90,"altitude":0}})"},
      {{"gw1", "US", "90.5,0"}, 1, "Invalid location", ""},
      {{"gw1", "US", "0,-180.1"}, 1, "Longitude should be in range [-180, 180]", ""},
      {{"gw1", "US", "1,2,3"}, 1, "Location should be on the <latitude>,<longitude> format", ""},
      {{"gw1", "US", "52"}, 1, "Invalid location", ""},
      {{"gw1", "US", "52, 4"}, 1, "Invalid location", ""},
      {{"gw1", ""}, 1, "Cannot create gateway: no frequency plan given", ""},
      {{"gw1"}, 1, "Invalid number of arguments", ""},
      {{"Bad_ID_", "EU"}, 1, "Gateway ID not valid: has wrong format", ""},
  };
  for (const auto& c : cases) {
    server.ClearRequests();
    std::vector<std::string> args = {"gateways", "register"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args);
    // Names the case in failures by its location if it has one, otherwise by its last argument,
    // for example "EU" for the first row.
    const std::string what = c.args.size() > 2 ? c.args[2] : c.args.back();
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << what;
    // Collected for refused cases too, where the list must be empty: a refused registration may
    // not reach the server.
    auto bodies = Bodies(server, "POST", "/api/v2/gateways");
    if (c.body.empty()) {
      EXPECT_TRUE(bodies.empty()) << what;
    } else {
      // The other checks let the remaining cases run, but this one must stop the test because the
      // next line reads the first body.
      ASSERT_EQ(bodies.size(), 1u) << what;
      EXPECT_EQ(bodies[0], nlohmann::json::parse(c.body)) << what;
    }
  }
}

TEST_F(GatewayCommands, InfoOfAFullAndABareGateway) {
  // The reply leaves out location_public and status_public on purpose: the output below must show
  // both as "no" rather than drop the lines.
  server.On("GET", "/api/v2/gateways/gw1",
            Reply::JSON(200, R"({"id":"gw1","frequency_plan":"EU","auto_update":true,"owner_public":true,)"
                             R"("router":{"id":"vyn-router-eu"},"owner":{"username":"alice"},)"
                             R"("antenna_location":{"latitude":52.5,"longitude":4.25,"altitude":7},)"
                             R"("attributes":{"brand":"Acme","placement":"indoor"},"key":"gw-key",)"
                             R"("collaborators":[{"username":"alice","rights":["gateway:settings"]}]})"));
  auto full = Run({"gateways", "info", "GW1"});
  ASSERT_EQ(full.status, 0) << full.out << full.err;
  EXPECT_THAT(full.out, HasSubstr("Found gateway"));
  // Matched as one block, so the order of the lines, the blank lines and the labels right-aligned
  // to 20 characters all count. Coordinates get six decimals, so 52.5 prints as 52.500000, while
  // the altitude prints as plain 7.
  EXPECT_THAT(full.out, HasSubstr("\n          Gateway ID: gw1\n"
                                  "      Frequency Plan: EU\n"
                                  "              Router: vyn-router-eu\n"
                                  "         Auto Update: on\n"
                                  "               Owner: alice\n"
                                  "        Owner Public: yes\n"
                                  "            Location: (52.500000, 4.250000, 7)\n"
                                  "     Location Public: no\n"
                                  "       Status Public: no\n\n"
                                  "               Brand: Acme\n"
                                  "           Placement: indoor\n"
                                  "          Access Key: gw-key\n\n"
                                  "Collaborators:\n"
                                  "       - Username: alice\n"
                                  "         Rights: gateway:settings\n"));

  // Only an ID and a frequency plan are set. Router, owner, location and attributes then have no
  // line, while the four on/off and yes/no settings are still printed with their negative value.
  server.On("GET", "/api/v2/gateways/bare", Reply::JSON(200, R"({"id":"bare","frequency_plan":"US"})"));
  auto bare = Run({"gateways", "info", "bare"});
  ASSERT_EQ(bare.status, 0) << bare.out << bare.err;
  EXPECT_THAT(bare.out, HasSubstr("\n          Gateway ID: bare\n"
                                  "      Frequency Plan: US\n"
                                  "         Auto Update: off\n"
                                  "        Owner Public: no\n"
                                  "     Location Public: no\n"
                                  "       Status Public: no\n\n"));
  // The block above would still match if more lines came before or after it, so the absence of
  // these two is checked separately.
  EXPECT_THAT(bare.out, Not(HasSubstr("Router")));
  EXPECT_THAT(bare.out, Not(HasSubstr("Collaborators")));

  // A 404 must end in status 1, and the message has to name the gateway that was asked for.
  server.On("GET", "/api/v2/gateways/gone", Reply::Error(404, 404, "gateway not found"));
  auto gone = Run({"gateways", "info", "gone"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_THAT(gone.out, HasSubstr("Could not find gateway"));
  EXPECT_THAT(gone.out, HasSubstr("id=gone"));
}

TEST_F(GatewayCommands, ListTable) {
  server.On("GET", "/api/v2/gateways",
            Reply::JSON(200, R"([{"id":"gw1","activated":true,"frequency_plan":"EU",)"
                             R"("antenna_location":{"latitude":52.37403,"longitude":4.88968,"altitude":3}},)"
                             R"({"id":"gw2","frequency_plan":"US"}])"));
  auto r = Run({"gateways", "ls"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The whole output is compared, so a listing may print no log line to standard output. The
  // second gateway has no activated field and no location: it shows false and zero coordinates,
  // where info leaves the location line out. Its coordinates are 23 characters long and get one
  // blank to fill the column of 24.
  EXPECT_EQ(r.out,
            "\n \tID \tActivated\tFrequency Plan\tCoordinates             \n"
            "1\tgw1\ttrue     \tEU            \t(52.374030, 4.889680, 3)\n"
            "2\tgw2\tfalse    \tUS            \t(0.000000, 0.000000, 0) \n\n");
}

TEST_F(GatewayCommands, TokenAndDelete) {
  server.On("GET", "/api/v2/gateways/gw1/token", Reply::JSON(200, R"({"access_token":"gw-token-1","expires_in":3600})"));
  auto token = Run({"gateways", "token", "gw1"});
  ASSERT_EQ(token.status, 0) << token.out << token.err;
  EXPECT_THAT(token.out, HasSubstr("Got gateway token"));
  EXPECT_THAT(token.out, HasSubstr("id=gw1"));
  // The token has a line to itself between two blank lines, and the expiry follows after it.
  EXPECT_THAT(token.out, HasSubstr("\n\ngw-token-1\n\nExpires "));

  // The reply is a success with an empty token. The tool must treat that as a failure instead of
  // printing a blank line with status 0.
  server.On("GET", "/api/v2/gateways/gw2/token", Reply::JSON(200, R"({"access_token":"","expires_in":3600})"));
  auto empty = Run({"gateways", "token", "gw2"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(empty.out, HasSubstr("Gateway token was empty"));
  EXPECT_THAT(empty.out, HasSubstr("id=gw2"));

  server.On("DELETE", "/api/v2/gateways/gw1", Reply::JSON(200, "{}"));
  auto del = Run({"gateways", "delete", "gw1"});
  EXPECT_EQ(del.status, 0);
  EXPECT_THAT(del.out, HasSubstr("Deleted gateway"));
  // A different ID keeps this refusal apart from the successful reply scripted for gw1. The
  // server's own words must reach the user.
  server.On("DELETE", "/api/v2/gateways/gw3", Reply::Error(403, 403, "not yours"));
  auto refused = Run({"gateways", "delete", "gw3"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, HasSubstr("not yours"));
}

}  // namespace
}  // namespace vyn::acmdtest
