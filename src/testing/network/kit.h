// The fixture of the black-box tests of the network commands: vynctl runs
// as a subprocess, logged in at the fake account server (which also hands
// out the application-scoped tokens), with an application selected, and
// finds its servers through a fake Discovery server that speaks TLS with a
// certificate made for the test and trusted through "ca.cert" in the data
// directory. A fake Handler is announced once the test starts it. Every
// server listens on 127.0.0.1 with a port the system picks.
//
//   class DevicesInfo : public testing::NetworkKit {};
//   TEST_F(DevicesInfo, PrintsTheDevice) {
//     handler.calls.On("GetDevice", testing::Answer::Reply(device));
//     StartHandler();
//     auto r = Run({"devices", "info", "test"});
//     EXPECT_EQ(handler.calls.CallsTo("GetDevice")[0].Metadata("token"), testing::kScopedToken);
//   }
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/grpc/grpctest/certs.h"
#include "common/grpc/grpctest/server.h"
#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"
#include "testing/network/calls.h"
#include "testing/network/fake_discovery.h"
#include "testing/network/fake_handler.h"

namespace vyn::testing {

// What the kit sets up.
inline constexpr char kAppID[] = "test";
inline constexpr char kAppEUI[] = "70B3D57EF0000024";
inline constexpr char kHandlerID[] = "vyn-handler-eu";  // the default of "handler-id"
inline constexpr char kAccessToken[] = "full-token";    // the stored login
inline constexpr char kScopedToken[] = "apps-test-token";  // every scope the account server narrows to

struct HandlerOptions {
  // Over TLS, its own certificate announced; else plaintext, none announced.
  bool tls = true;
  // The ID it is announced under.
  std::string id = kHandlerID;
};

// The certificates of the kit's Discovery server (the one in "ca.cert")
// and of its Handler, each made once per test program.
const grpctest::KeyPair& DiscoveryCertificate();
const grpctest::KeyPair& HandlerCertificate();

class NetworkKit : public ::testing::Test {
 protected:
  // Starts the account server (login stored, scoped tokens scripted) and the
  // Discovery server, writes "ca.cert" and selects kAppID / kAppEUI.
  NetworkKit();

  // Starts the fake Handler and announces it.
  void StartHandler(HandlerOptions options = {});
  // The announcement of the started Handler, to change and Add again.
  ::discovery::Announcement HandlerAnnouncement(const HandlerOptions& options = {}) const;

  // Writes the application file of `vynctl applications select`.
  void SelectApplication(const std::string& id, const std::string& eui);
  // Removes the application-scoped tokens stored by earlier runs, so the
  // next run asks the account server again.
  void ForgetScopedTokens();
  // The scopes the account server was asked to narrow the token to, in order.
  std::vector<std::string> ScopesAsked() const;

  // Runs vynctl (time-out 60s) with the kit's environment: the account
  // server as "auth-server", the Discovery server as "discovery-address".
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;

  AccountServer account;
  Sandbox box;
  FakeDiscovery discovery;
  FakeHandler handler;
  std::unique_ptr<grpctest::TestServer> discovery_server;
};

}  // namespace vyn::testing
