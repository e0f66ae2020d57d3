// Granting and taking away rights on applications, gateways and components.
#include "vynctl/accounttests/fixture.h"

namespace vyn::acmdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Sets up alice as the current user, and three resources on which she holds "settings" and
// "devices". Rights for carol can thus be inherited from alice in the same way on an application,
// a gateway and a component.
class Collaborators : public AccountCommandTest {
 protected:
  void SetUp() override {
    LogIn();
    server.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"alice"})"));
    // bob comes first with a different right, so taking the first collaborator instead of looking
    // for the current user would grant the wrong rights.
    const std::string collaborators =
        R"("collaborators":[{"username":"bob","rights":["x"]},{"username":"alice","rights":["settings","devices"]}])";
    server.On("GET", "/api/v2/applications/app1", Reply::JSON(200, R"({"id":"app1",)" + collaborators + "}"));
    server.On("GET", "/api/v2/gateways/gw1", Reply::JSON(200, R"({"id":"gw1",)" + collaborators + "}"));
    server.On("GET", "/api/v2/components/handlers/h1", Reply::JSON(200, R"({"id":"h1","type":"handler",)" + collaborators + "}"));
    // alice is missing here, so there is nothing to inherit from the current user.
    server.On("GET", "/api/v2/applications/lonely", Reply::JSON(200, R"({"id":"lonely","collaborators":[{"username":"bob","rights":["settings"]}]})"));
    // carol is the user who gains or loses rights; both calls succeed unless a test replaces the
    // route.
    for (const char* target : {"/api/v2/applications/app1/collaborators/carol", "/api/v2/gateways/gw1/collaborators/carol",
                               "/api/v2/components/handlers/h1/collaborators/carol"}) {
      server.On("PUT", target, Reply::JSON(200, "{}"));
      server.On("DELETE", target, Reply::JSON(200, "{}"));
    }
  }
};

TEST_F(Collaborators, Add) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
    std::string target;       // where the grant goes
    nlohmann::json rights;    // the rights granted; null: no grant sent
  };
  const std::string apps = "/api/v2/applications/app1/collaborators/carol";
  const std::string gws = "/api/v2/gateways/gw1/collaborators/carol";
  const std::string comps = "/api/v2/components/handlers/h1/collaborators/carol";
  // Expected whenever no usable right is left, including when rights were typed but all of them
  // were dropped.
  const std::string all_app_rights =
      "No list of rights supplied. Available rights are: settings, collaborators, delete, devices";
  // Unknown rights are dropped with a warning, while repeats are kept: "settings foo settings"
  // leaves 2 rights, both "settings". If all typed rights are dropped the command fails and does
  // not fall back to inheriting. Inherited rights are passed on as they stand, so the gateway gets
  // "settings" from alice although the case before it ignores the same word when typed. Components
  // take a type before the ID, which moves the first right from third to fourth place.
  const std::vector<Case> cases = {
      {"given rights, one unknown", {"applications", "collaborators", "add", "app1", "carol", "settings", "foo", "settings"}, 0,
       {"Right \"foo\" is invalid and will be ignored", "Adding 2 rights to user carol on application app1...",
        "Successfully added application rights to user"}, apps, {"settings", "settings"}},
      {"only an unknown right", {"applications", "collaborators", "add", "app1", "carol", "foo"}, 1, {all_app_rights}, apps, nullptr},
      {"rights are case-sensitive", {"applications", "collaborators", "add", "app1", "carol", "Settings"}, 1, {all_app_rights}, apps, nullptr},
      {"inherited from the current user", {"applications", "collaborators", "add", "app1", "carol"}, 0,
       {"No rights supplied, will grant same rights as current user", "Adding 2 rights to user carol on application app1..."},
       apps, {"settings", "devices"}},
      {"current user not a collaborator", {"applications", "collaborators", "add", "lonely", "carol"}, 1, {all_app_rights},
       "/api/v2/applications/lonely/collaborators/carol", nullptr},
      {"gateway rights", {"gateways", "collaborators", "add", "gw1", "carol", "gateway:status", "settings"}, 0,
       {"Right \"settings\" is invalid and will be ignored", "Adding 1 rights to user carol on gateway gw1...",
        "Successfully added gateway rights to user"}, gws, {"gateway:status"}},
      {"gateway inherited", {"gateways", "collaborators", "add", "gw1", "carol"}, 0, {"Adding 2 rights to user carol on gateway gw1..."},
       gws, {"settings", "devices"}},
      {"component inherited", {"components", "collaborators", "add", "handler", "h1", "carol"}, 0,
       {"Adding 2 rights to user carol on handler h1...", "Successfully added component rights to user"}, comps,
       {"settings", "devices"}},
      {"component rights start at the fourth argument", {"components", "collaborators", "add", "handler", "h1", "carol", "component:delete"}, 0,
       {"Adding 1 rights to user carol on handler h1..."}, comps, {"component:delete"}},
      {"component unknown right", {"components", "collaborators", "add", "handler", "h1", "carol", "gateway:delete"}, 1,
       {"No list of rights supplied. Available rights are: component:settings, component:delete, component:collaborators"}, comps, nullptr},
  };
  for (const auto& c : cases) {
    // All cases share the three targets, so earlier grants would spoil the count of bodies.
    server.ClearRequests();
    auto r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    for (const auto& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line)) << c.name;
    auto bodies = Bodies(server, "PUT", c.target);
    // A refused grant must not merely print its message; no PUT may reach the target either.
    if (c.rights.is_null()) {
      EXPECT_TRUE(bodies.empty()) << c.name;
    } else {
      ASSERT_EQ(bodies.size(), 1u) << c.name;
      // Compares JSON arrays, so the order of the rights and any repeats count.
      EXPECT_EQ(bodies[0]["rights"], c.rights) << c.name;
    }
  }
}

TEST_F(Collaborators, Delete) {
  struct Case {
    std::vector<std::string> args;
    std::string target;
    std::vector<std::string> lines;
  };
  // "remove" in the gateway case stands in for "delete". The component type is typed in the
  // singular, "handler", while the path has the plural, "handlers".
  const std::vector<Case> cases = {
      {{"applications", "collaborators", "delete", "app1", "carol"}, "/api/v2/applications/app1/collaborators/carol",
       {"Removing carol's rights on application app1...", "Successfully deleted user's application rights"}},
      {{"gateways", "collaborators", "remove", "gw1", "carol"}, "/api/v2/gateways/gw1/collaborators/carol",
       {"Removing carol's rights on gateway gw1...", "Successfully deleted user's gateway rights"}},
      {{"components", "collaborators", "delete", "handler", "h1", "carol"}, "/api/v2/components/handlers/h1/collaborators/carol",
       {"Removing carol's rights on handler h1...", "Successfully deleted user's component rights"}},
  };
  for (const auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.target << r.out;
    for (const auto& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line));
    // No clearing is needed between rounds, as each case has a target of its own.
    EXPECT_EQ(server.RequestsTo("DELETE", c.target).size(), 1u) << c.target;
  }
}

TEST_F(Collaborators, RefusalsAndArgumentCounts) {
  // Replaces the success answer from SetUp for this route, so that "devices", a valid right, is
  // refused by the server and not by the command's own check.
  server.On("PUT", "/api/v2/applications/app1/collaborators/carol", Reply::Error(403, 403, "not yours"));
  auto refused = Run({"applications", "collaborators", "add", "app1", "carol", "devices"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, HasSubstr("Could not add application rights to user"));
  EXPECT_THAT(refused.out, HasSubstr("not yours"));

  server.On("DELETE", "/api/v2/gateways/gw1/collaborators/carol", Reply::Error(404, 404, "no such user"));
  auto missing = Run({"gateways", "collaborators", "delete", "gw1", "carol"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out, HasSubstr("Could not delete user's gateway rights"));

  // The first list names its type because the element type of the outer braces is deduced from it;
  // the bare inner braces give no type. The cases are one argument short for an application, one
  // short for a component, and one too many for a component delete, which takes exactly type, ID
  // and user.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"applications", "collaborators", "add", "app1"},
        {"components", "collaborators", "add", "handler", "h1"},
        {"components", "collaborators", "delete", "handler", "h1", "carol", "extra"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_THAT(r.out, HasSubstr("Invalid number of arguments")) << args.back();
  }
}

// The rights in the help text are specific to the resource and come in a fixed order, since they
// are matched as one string.
TEST_F(Collaborators, AddHelpListsTheRights) {
  auto r = Run({"help", "gateways", "collaborators", "add"});
  EXPECT_THAT(r.out + r.err, HasSubstr("gateways collaborators add can be used to add a collaborator to a gateway.\n"
                                       "Available rights are: gateway:settings, gateway:collaborators, gateway:delete, "
                                       "gateway:location, gateway:status, gateway:owner, gateway:messages"));
}

}  // namespace
}  // namespace vyn::acmdtest
