// `discover` and `components check` against a real Discovery server and a
// real component answering the standard health check, both on 127.0.0.1.
#include "grpc/health/v1/health.grpc.pb.h"
#include "vynctl/nettests/fixture.h"

namespace vyn::nettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Answers every Check from the current value of serving, whatever service the request names, so a
// test can change the component's health between two runs without restarting the server.
class FakeHealth final : public ::grpc::health::v1::Health::Service {
 public:
  bool serving = true;
  grpc::Status Check(grpc::ServerContext*, const ::grpc::health::v1::HealthCheckRequest*,
                     ::grpc::health::v1::HealthCheckResponse* out) override {
    out->set_status(serving ? ::grpc::health::v1::HealthCheckResponse::SERVING
                            : ::grpc::health::v1::HealthCheckResponse::NOT_SERVING);
    return grpc::Status::OK;
  }
};

class NetworkCommands : public NetworkFixture {
 protected:
  NetworkCommands() : component_(std::vector<grpc::Service*>{&health_}) {}
  // Has to stay declared before component_, which is built from its address: members are destroyed
  // in reverse order, so the server goes away before the service it calls.
  FakeHealth health_;
  grpctest::TestServer component_;
};

TEST_F(NetworkCommands, DiscoverListsAnnouncementsWithMetadata) {
  auto broker = Announced("broker", "b1", "127.0.0.1:1");
  // The first byte is the prefix length in bits, the other four the address. The explicit size 5
  // is needed because the string holds zero bytes, at which a plain C string would end.
  broker.add_metadata()->set_dev_addr_prefix(std::string("\x07\x26\x00\x00\x00", 5));
  broker.add_metadata()->set_dev_addr_prefix(std::string("\x01\x00\x00\x00\x00", 5));
  auto handler = Announced("handler", "h1", "a-very-long-host-name-of-forty-chars.net:1904");
  handler.set_service_version("v2.0.0-with-a-long-build-tag");
  handler.add_metadata()->set_app_id("app-1");
  // h2 has no app ID and r1 no metadata, which gives the empty list and the missing list checked
  // further down.
  discovery_.known = {broker, handler, Announced("handler", "h2", "127.0.0.1:2"), Announced("router", "r1", "x:1")};
  Start();

  // The doubled s is deliberate: it must still resolve to the broker type.
  auto brokers = Run({"discover", "brokerss", "--metadata"});
  ASSERT_EQ(brokers.status, 0) << brokers.out << brokers.err;
  EXPECT_THAT(brokers.out, HasSubstr("Discovering brokers and their prefixes..."));
  EXPECT_THAT(brokers.out, HasSubstr("Discovered 1 brokers"));
  // Columns are 36, 36, 20 and 6 characters wide with one space between them, for example "ID"
  // plus 34 blanks, or "VERSION" plus 13.
  EXPECT_THAT(brokers.out,
              HasSubstr(std::string("ID") + std::string(34, ' ') + " ADDRESS" + std::string(29, ' ') + " VERSION" +
                        std::string(13, ' ') + " PUBLIC\n==" + std::string(34, ' ') + " =======" +
                        std::string(29, ' ') + " =======" + std::string(13, ' ') + " ======\n\n"));
  // A /7 prefix leaves 25 free bits, so 26000000 runs up to 26000000 + 01FFFFFF = 27FFFFFF. For
  // the /1 prefix the expected text leaves the all-zero lower bound blank.
  EXPECT_THAT(brokers.out, HasSubstr("  DevAddr Prefixes:\n   26000000/7 (26000000-27FFFFFF)\n"
                                     "   00000000/1 (-7FFFFFFF)\n\n"));

  auto handlers = Run({"discover", "handlers", "--metadata"});
  ASSERT_EQ(handlers.status, 0) << handlers.out << handlers.err;
  EXPECT_THAT(handlers.out, HasSubstr("Discovered 2 handlers"));
  // Overlong values are cut to the column width, dots included: 33 + 3 characters of the address,
  // 17 + 3 of the version. "true" is padded to the 6 of PUBLIC.
  EXPECT_THAT(handlers.out, HasSubstr("a-very-long-host-name-of-forty-ch... v2.0.0-with-a-lon... true  \n"
                                      "  AppIDs:\n    app-1\n\n"));
  EXPECT_THAT(handlers.out, HasSubstr("127.0.0.1:2"));
  // A handler without app IDs still gets the heading, whereas the router below gets none.
  EXPECT_THAT(handlers.out, HasSubstr("  AppIDs:\n\n"));

  auto routers = Run({"discover", "routers", "--metadata"});
  ASSERT_EQ(routers.status, 0) << routers.out << routers.err;
  EXPECT_THAT(routers.out, HasSubstr("true  \n\n"));
  EXPECT_THAT(routers.out, Not(HasSubstr("AppIDs")));
}

TEST_F(NetworkCommands, DiscoverFailures) {
  discovery_.fail_handlers = true;
  Start();
  // The plural s is dropped but the capital is kept, so the error names "Router".
  auto upper = Run({"discover", "Routers"});
  EXPECT_EQ(upper.status, 1);
  EXPECT_THAT(upper.out + upper.err, HasSubstr("Service type Router unknown"));
  auto denied = Run({"discover", "handler"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_THAT(denied.out + denied.err, HasSubstr("Could not get handlers"));
  EXPECT_THAT(denied.out + denied.err, HasSubstr("No access"));
  auto count = Run({"discover"});
  EXPECT_EQ(count.status, 1);
}

TEST_F(NetworkCommands, ComponentsCheck) {
  Start();
  // Can be set after Start because the fake reads the list on each request; it only has to be in
  // place before the run that looks it up.
  discovery_.known = {Announced("broker", "my-broker", component_.Address())};
  // The fake compares type and ID exactly, so this lookup succeeds only if the command lowercases
  // both.
  auto up = Run({"components", "check", "Broker", "My-Broker"});
  ASSERT_EQ(up.status, 0) << up.out << up.err;
  EXPECT_THAT(up.out + up.err, HasSubstr("broker my-broker is up and running"));
  EXPECT_THAT(up.out + up.err, HasSubstr("Duration"));

  health_.serving = false;
  auto sick = Run({"components", "check", "broker", "my-broker"});
  // An unhealthy component is a result and not a failure of the command, hence status 0.
  EXPECT_EQ(sick.status, 0) << sick.out << sick.err;
  EXPECT_THAT(sick.out + sick.err, HasSubstr("broker my-broker is not feeling well"));

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Three different refusals: an unknown type, a well-formed ID that Discovery answers with
  // NOT_FOUND, and an ID that is itself rejected.
  for (const Case& c : std::vector<Case>{{{"gateway", "x"}, "Service type gateway unknown"},
                                         {{"router", "unknown-one"}, "Could not get router unknown-one"},
                                         {{"router", "a"}, "Service ID not valid"}}) {
    std::vector<std::string> args = {"components", "check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace vyn::nettest
