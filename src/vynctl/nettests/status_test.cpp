// `gateways status` against a real RouterManager found through a real
// Discovery server, both on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vynctl/nettests/fixture.h"
#include "router/router.grpc.pb.h"

namespace vyn::nettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Answers a status request with a copy of `answer`, apart from the ID "unknown-gw", which gets
// NOT_FOUND so that a test can reach the error path without a second server.
class FakeRouterManager final : public ::router::RouterManager::Service {
 public:
  ::router::GatewayStatusResponse answer;
  // The ID as it arrived, recorded before the request fails or succeeds; it shows what the command
  // did to its argument.
  std::string asked;
  grpc::Status GatewayStatus(grpc::ServerContext*, const ::router::GatewayStatusRequest* in,
                             ::router::GatewayStatusResponse* out) override {
    asked = in->gateway_id();
    if (in->gateway_id() == "unknown-gw") return grpc::Status(grpc::StatusCode::NOT_FOUND, "Gateway not found");
    *out = answer;
    return grpc::Status::OK;
  }
};

class GatewayStatus : public NetworkFixture {
 protected:
  void StartRouter() {
    router_server_ = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&router_});
    discovery_.known = {Announced("router", "vyn-router-eu", router_server_->Address())};
    Start();
  }
  FakeRouterManager router_;
  // Declared after router_ so that it is destroyed first: the server holds a pointer to that
  // service.
  std::unique_ptr<grpctest::TestServer> router_server_;
};

TEST_F(GatewayStatus, PrintsTheReport) {
  // Nanoseconds: 1000000000 is one second after the epoch, hence a date in 1970. Read as seconds
  // it would fall in 2001.
  router_.answer.set_last_seen(1000000000);
  auto* s = router_.answer.mutable_status();
  s->set_timestamp(42);
  s->set_description("roof");
  s->add_ip("10.0.0.1");
  s->add_ip("10.0.0.2");
  // Also nanoseconds, so 1500 prints as 1.5µs.
  s->set_rtt(1500);
  s->set_rx_in(3);
  s->set_rx_ok(2);
  // tx_ok stays unset and must still print, as `ok: 0`.
  s->set_tx_in(1);
  StartRouter();
  auto r = Run({"gateways", "status", "My-GW"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The command lower-cases the ID before it asks.
  EXPECT_EQ(router_.asked, "my-gw");
  EXPECT_THAT(r.out, HasSubstr("Received status"));
  EXPECT_THAT(r.out, HasSubstr("           Last seen: 1970-01-01 "));
  EXPECT_THAT(r.out, HasSubstr("           Timestamp: 42\n"));
  EXPECT_THAT(r.out, HasSubstr("         Description: roof\n"));
  EXPECT_THAT(r.out, HasSubstr("          IP Address: 10.0.0.1, 10.0.0.2\n"));
  EXPECT_THAT(r.out, HasSubstr("            Location: not available\n"));
  EXPECT_THAT(r.out, HasSubstr("                 Rtt: 1.5µs\n"));
  EXPECT_THAT(r.out, HasSubstr("                  Rx: (in: 3; ok: 2)\n"));
  EXPECT_THAT(r.out, HasSubstr("                  Tx: (in: 1; ok: 0)\n"));
  // Unset platform and time lose their whole line, whereas an unset location prints "not
  // available".
  EXPECT_THAT(r.out, Not(HasSubstr("Platform")));
  EXPECT_THAT(r.out, Not(HasSubstr("Reported time")));
}

TEST_F(GatewayStatus, LocationAndFailures) {
  auto* loc = router_.answer.mutable_status()->mutable_location();
  // Both values are exact in a 32-bit float, so the six printed decimals carry no rounding error.
  loc->set_latitude(52.5f);
  loc->set_longitude(4.25f);
  loc->set_source(::gateway::LocationMetadata::GPS);
  StartRouter();
  auto r = Run({"gateways", "status", "gw"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Location: (52.500000, 4.250000; source gps)\n"));
  EXPECT_THAT(r.out, HasSubstr("Rtt: not available\n"));

  auto unknown = Run({"gateways", "status", "unknown-gw"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.out + unknown.err, HasSubstr("Could not get status of gateway."));
  EXPECT_THAT(unknown.out + unknown.err, HasSubstr("GatewayID=unknown-gw"));

  // Discovery announces only "vyn-router-eu", so this run fails before any RouterManager is
  // dialled.
  auto no_router = Run({"gateways", "status", "gw", "--router-id", "other-router"});
  EXPECT_EQ(no_router.status, 1);
  EXPECT_THAT(no_router.out + no_router.err, HasSubstr("Could not get Router from Discovery"));

  auto bad = Run({"gateways", "status", "a"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_THAT(bad.out + bad.err, HasSubstr("Gateway ID not valid"));
}

}  // namespace
}  // namespace vyn::nettest
