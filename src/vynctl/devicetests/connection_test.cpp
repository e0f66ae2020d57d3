// The road of every device command to the Handler: the Discovery lookup,
// the application-scoped token, the dial of the announcement and the
// failures on the way, seen through `devices info`.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs `devices info test` against the kit's servers. The device answer is prepared in the
// constructor, but the tests set up the Handler themselves, since they differ in its ID, its use
// of TLS and its announcement.
class HandlerConnection : public NetworkKit {
 protected:
  HandlerConnection() { handler.calls.On("GetDevice", Answer::Reply(ABPDevice("test"))); }
  RunResult Info(std::vector<std::string> extra = {}, RunOptions options = {}) {
    std::vector<std::string> args = {"devices", "info", "test"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, options);
  }
};

// Two different tokens are in play: the Discovery lookup carries the user's access token, while
// the Handler gets the one restricted to the application.
TEST_F(HandlerConnection, FindsTheHandlerAndCallsItWithTheScopedToken) {
  StartHandler();
  RunResult r = Info();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Discovering Handler...                   Handler=vyn-handler-eu\n"));
  EXPECT_THAT(r.out, HasSubstr("Connecting with Handler...               Handler=" + handler.Address() + "\n"));

  std::vector<RecordedCall> lookups = discovery.calls.CallsTo("Get");
  // An assertion, not an expectation, because element 0 is read right after it.
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Request<::discovery::GetRequest>().service_name(), "handler");
  EXPECT_EQ(lookups[0].Request<::discovery::GetRequest>().id(), kHandlerID);
  EXPECT_EQ(lookups[0].Metadata("token"), kAccessToken);
  EXPECT_EQ(lookups[0].Metadata("service-name"), "vynctl");
  EXPECT_THAT(lookups[0].Metadata("id"), HasSubstr("vynctl"));

  EXPECT_THAT(ScopesAsked(), ::testing::ElementsAre("apps:test"));
  std::vector<RecordedCall> calls = handler.calls.Calls();
  // Counts calls to every method, so an additional request to the Handler would fail the test too.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "GetDevice");
  EXPECT_EQ(calls[0].Metadata("token"), kScopedToken);
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().app_id(), kAppID);
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().dev_id(), "test");
}

// All three IDs are announced, so each case finds a Handler and succeeds; the ID in the lookup
// tells which source won.
TEST_F(HandlerConnection, HandlerIDFromFlagEnvironmentOrFile) {
  StartHandler({.id = "flag-handler"});
  discovery.Add(HandlerAnnouncement({.id = "env-handler"}));
  discovery.Add(HandlerAnnouncement({.id = "file-handler"}));
  // The file stays in place for all the cases. The second adds the variable and the third adds the
  // flag on top of both, which shows the order flag, environment, file.
  box.WriteFile(box.Home() / ".vynctl.yml", "handler-id: file-handler\n");
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::optional<std::string> env;
    std::string asked;
  };
  const Case cases[] = {
      {"file", {}, std::nullopt, "file-handler"},
      {"environment over file", {}, "env-handler", "env-handler"},
      {"flag over environment", {"--handler-id", "flag-handler"}, "env-handler", "flag-handler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls pile up across the runs of the loop, and exactly one lookup is expected for each.
    discovery.calls.ClearCalls();
    RunResult r = Info(c.flags, {.env = {{"VYNCTL_HANDLER_ID", c.env}}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Handler=" + c.asked + "\n"));
    ASSERT_EQ(discovery.calls.CallsTo("Get").size(), 1u);
    EXPECT_EQ(discovery.calls.CallsTo("Get")[0].Request<::discovery::GetRequest>().id(), c.asked);
  }
}

// Counterpart of the last case in WhatTheAnnouncementSays: an empty certificate fails there
// against a server that speaks TLS, and works here against a plaintext one.
TEST_F(HandlerConnection, PlaintextHandlerAnnouncedWithoutCertificate) {
  StartHandler({.tls = false});
  RunResult r = Info();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(handler.calls.CallsTo("GetDevice").size(), 1u);
}

TEST_F(HandlerConnection, WhatTheAnnouncementSays) {
  StartHandler();
  struct Case {
    const char* name;
    std::string address;
    std::string certificate;
    std::vector<std::string> lines;  // in the output; with status 0 when the first is "Found device"
  };
  const std::string own = HandlerCertificate().cert_pem;
  // Failures show at two different points. An unusable address is reported as "Could not connect
  // to Handler", whereas a certificate problem surfaces only with the device request, as "Could
  // not get existing device."
  const std::vector<Case> cases = {
      {"several addresses: the first is dialled",
       handler.Address() + ",127.0.0.1:1",
       own,
       {"Found device", "Connecting with Handler...               Handler=" + handler.Address() + ",127.0.0.1:1\n"}},
      {"no address", "", own, {"Could not connect to Handler", "No address known for this component"}},
      {"a local socket",
       "unix:/run/vyn-handler.sock",
       own,
       {"Could not connect to Handler", "Announced address \"unix:/run/vyn-handler.sock\" is not a host and port"}},
      {"the certificate of another server",
       handler.Address(),
       DiscoveryCertificate().cert_pem,
       {"Could not get existing device."}},
      {"a certificate that cannot be read", handler.Address(), "not a certificate", {"Could not get existing device."}},
      {"no certificate for a server that speaks TLS", handler.Address(), "", {"Could not get existing device."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::discovery::Announcement a = HandlerAnnouncement();
    // Each round announces the same Handler ID again with other values, so the lookup has to yield
    // the latest announcement.
    a.set_net_address(c.address);
    a.set_certificate(c.certificate);
    discovery.Add(a);
    handler.calls.ClearCalls();
    RunResult r = Info();
    const bool found = c.lines[0] == "Found device";
    EXPECT_EQ(r.status, found ? 0 : 1) << r.out << r.err;
    // Both streams are searched together, so the test does not fix which of them carries a line.
    for (const std::string& line : c.lines) EXPECT_THAT(r.out + r.err, HasSubstr(line));
    EXPECT_EQ(handler.calls.Calls().size(), found ? 1u : 0u);
  }
}

// With no announcement found, the run stops at the lookup: no scoped token is requested and
// nothing is dialled.
TEST_F(HandlerConnection, UnknownHandler) {
  StartHandler();
  RunResult r = Info({"--handler-id", "other-handler"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Could not find Handler"));
  EXPECT_THAT(r.out, HasSubstr("Service not found"));
  EXPECT_THAT(r.out, Not(HasSubstr("Connecting with Handler...")));
  EXPECT_TRUE(ScopesAsked().empty());
  EXPECT_TRUE(handler.calls.Calls().empty());
}

// The certificates in `ca.cert` decide whether the Discovery server is trusted, so a bad file
// shows up as a Handler that could not be found.
TEST_F(HandlerConnection, RootsFromCACert) {
  StartHandler();
  const std::string path = (box.DataDir() / "ca.cert").string();
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, hence the sandbox and the path
    // as parameters.
    void (*prepare)(const Sandbox& box, const std::string& path);
    bool found;
    bool warns;
  };
  // The order matters, as all cases work on one path: the first clears it, the second needs it
  // free to create a directory, the third removes that directory, and the last overwrites the
  // third's file.
  const Case cases[] = {
      {"missing", [](const Sandbox&, const std::string& p) { std::filesystem::remove(p); }, false, false},
      {"unreadable (a directory)",
       [](const Sandbox&, const std::string& p) { std::filesystem::create_directory(p); },
       false,
       false},
      {"without certificates",
       [](const Sandbox& b, const std::string& p) {
         std::filesystem::remove_all(p);
         b.WriteFile(p, "no certificate here\n");
       },
       false,
       true},
      {"the Discovery server's certificate after another one",
       [](const Sandbox& b, const std::string& p) {
         // The certificate that is needed comes second, so a reader that stopped after the first
         // one would fail this case.
         b.WriteFile(p, HandlerCertificate().cert_pem + DiscoveryCertificate().cert_pem);
       },
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(box, path);
    RunResult r = Info();
    EXPECT_EQ(r.status, c.found ? 0 : 1) << r.out << r.err;
    // Compares two booleans, so a warning where none is expected fails as well. Only a file that
    // can be read but holds no certificate warns.
    EXPECT_EQ(r.out.find("Could not add root certificates from " + path) != std::string::npos, c.warns) << r.out;
    if (!c.found) {
      EXPECT_THAT(r.out, HasSubstr("Could not find Handler"));
    }
  }
}

TEST_F(HandlerConnection, DiscoveryUnreachable) {
  StartHandler();
  // Taken down after the Handler is set up, so that the lookup is the step that fails.
  discovery_server.reset();
  RunResult r = Info();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Could not find Handler"));
  EXPECT_TRUE(handler.calls.Calls().empty());
}

TEST_F(HandlerConnection, HandlerUnreachable) {
  StartHandler();
  // The announcement outlives the server: the lookup succeeds, the connecting line is printed, and
  // the failure appears only with the device request.
  handler.Stop();
  RunResult r = Info();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Connecting with Handler..."));
  EXPECT_THAT(r.out, HasSubstr("Could not get existing device."));
}

TEST_F(HandlerConnection, RefusedTokenEndsTheRunBeforeTheDial) {
  StartHandler();
  // The account server refuses the restricted token. One lookup but no connecting line places this
  // request between the lookup and the dial.
  account.On("POST", "/users/restrict-token", Reply::Error(403, 403, "no rights for apps:test"));
  RunResult r = Info();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Could not get correct rights"));
  EXPECT_EQ(discovery.calls.CallsTo("Get").size(), 1u);
  EXPECT_THAT(r.out, Not(HasSubstr("Connecting with Handler...")));
  EXPECT_TRUE(handler.calls.Calls().empty());
}

TEST_F(HandlerConnection, NothingIsAskedWithoutLoginOrApplication) {
  StartHandler();
  std::filesystem::remove(box.DataDir() / "app");
  RunResult no_app = Info();
  EXPECT_EQ(no_app.status, 1);
  EXPECT_THAT(no_app.out, HasSubstr("Invalid appID in config file."));

  // The application is selected again, so that the second run can fail only for the missing login.
  SelectApplication(kAppID, kAppEUI);
  std::filesystem::remove(TokenFile(box, account.Port()));
  RunResult logged_out = Info();
  EXPECT_EQ(logged_out.status, 1);
  EXPECT_THAT(logged_out.out, HasSubstr("No account information found"));

  // Nothing was cleared in between, so these two checks cover both runs.
  EXPECT_TRUE(discovery.calls.Calls().empty());
  EXPECT_TRUE(handler.calls.Calls().empty());
}

// A Handler served by the Discovery server's own process and port: the
// Discovery connection closed after the lookup must not be the Handler's.
TEST_F(HandlerConnection, HandlerAtTheDiscoveryServersAddress) {
  // One server offers the Handler's services and Discovery under a single address and the
  // Discovery certificate, which the announcement below therefore repeats.
  std::vector<grpc::Service*> services = handler.Services();
  services.push_back(&discovery);
  grpctest::TestServer both(services, &DiscoveryCertificate());
  ::discovery::Announcement a = Announced("handler", kHandlerID, both.Address());
  a.set_certificate(DiscoveryCertificate().cert_pem);
  discovery.Add(a);
  // The variable points the run at the shared server instead of the kit's own Discovery address.
  RunResult r = Info({}, {.env = {{"VYNCTL_DISCOVERY_ADDRESS", both.Address()}}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(handler.calls.CallsTo("GetDevice").size(), 1u);
}

}  // namespace
}  // namespace vyn::testing
