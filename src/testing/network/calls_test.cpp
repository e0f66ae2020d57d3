// The kit's fakes through the tool's own clients: what the fake Handler
// records of each call, how it answers from its script, and the fake
// Discovery server over TLS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/discovery/client.h"
#include "api/handler/handlerclient/handlerclient.h"
#include "api/pool/pool.h"
#include "common/grpc/vynctx/vynctx.h"
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test a fake Handler and a manager client connected to it. Nothing is started in
// advance: a test calls `Connect` itself, here after setting up its scripts.
class FakeHandlerTest : public ::testing::Test {
 protected:
  void Connect() {
    handler_.Start();
    auto conn = pool::Global().DialInsecure(handler_.Address());
    ASSERT_TRUE(conn.ok());
    conn_ = *conn;
    client_ = std::move(*handlerclient::NewManagerClient(conn_, "secret"));
    client_->SetID("tester");
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the connection is closed while the server still
    // exists. `conn_` is null when the test never got a connection.
    if (conn_) pool::Global().CloseConn(conn_);
  }
  FakeHandler handler_;
  std::shared_ptr<rpc::Conn> conn_;
  std::unique_ptr<handlerclient::ManagerClient> client_;
};

TEST_F(FakeHandlerTest, RecordsMethodMetadataAndRequest) {
  ::handler::Device device;
  device.set_app_id("app");
  device.set_dev_id("dev");
  device.set_description("on the roof");
  handler_.calls.On("GetDevice", Answer::Reply(device));
  Connect();

  Result<handler::Device> got = client_->GetDevice("app", "dev");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ(got->Description, "on the roof");

  std::vector<RecordedCall> calls = handler_.calls.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "GetDevice");
  EXPECT_EQ(calls[0].Metadata("token"), "secret");
  EXPECT_EQ(calls[0].Metadata("id"), "tester");
  // The gRPC client sends a user agent by itself; `Record` filters it out along with the other
  // keys of the runtime.
  EXPECT_FALSE(calls[0].HasMetadata("user-agent"));
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().app_id(), "app");
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().dev_id(), "dev");
  EXPECT_THAT(calls[0].RequestText(), HasSubstr("dev_id: \"dev\""));
}

TEST_F(FakeHandlerTest, AnswersInTurnFromScriptsAndRefusesUnscriptedCalls) {
  ::lorawan::DevAddrResponse addr;
  // The length is given because the second byte is zero and would end a C string after one byte.
  // The four bytes read back below as "26001ADA".
  addr.set_dev_addr(std::string("\x26\x00\x1A\xDA", 4));
  handler_.calls.On("SetDevice", {Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "not yours"), Answer::Ok()});
  // Captures `addr` by reference, and the script runs on a server thread during the later calls,
  // so `addr` has to live until those are done.
  handler_.calls.On("GetDevAddr", [&](const RecordedCall& call) {
    const auto& usage = call.Request<::lorawan::DevAddrRequest>().usage();
    if (usage.size() != 1) return Answer::Error(grpc::StatusCode::INVALID_ARGUMENT, "one usage please");
    return Answer::Reply(addr);
  });
  handler_.calls.On("GetApplication", Answer::Reply(addr));  // a reply of the wrong type
  Connect();

  handler::Device d;
  d.DevID = "x";
  errors::Error first = client_->SetDevice(d);
  ASSERT_TRUE(first);
  EXPECT_THAT(first.Text(), HasSubstr("not yours"));
  // An `Error` converts to true when something failed, so false here means success: the second
  // call takes the OK at index 1, and the third gets it again.
  EXPECT_FALSE(client_->SetDevice(d));
  EXPECT_FALSE(client_->SetDevice(d));  // the last answer repeats

  Result<types::DevAddr> got = client_->GetDevAddr({"abp"});
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ(got->String(), "26001ADA");
  // Two usages take the script's other branch, which answers INVALID_ARGUMENT.
  EXPECT_FALSE(client_->GetDevAddr({"local", "abp"}).ok());

  // `Serve` compares the descriptor of the scripted reply with that of the rpc's reply type, so
  // the DevAddrResponse is not copied out and the call ends with INTERNAL, naming the type it
  // found.
  Result<handler::Application> wrong = client_->GetApplication("app");
  ASSERT_FALSE(wrong.ok());
  EXPECT_THAT(wrong.error().Text(), HasSubstr("scripted reply of GetApplication is a lorawan.DevAddrResponse"));

  errors::Error unscripted = client_->DeleteDevice("app", "x");
  ASSERT_TRUE(unscripted);
  EXPECT_THAT(unscripted.Text(), HasSubstr("no answer scripted for DeleteDevice"));

  std::vector<std::string> methods;
  // Refused, mistyped and unscripted calls count as well, because recording comes before
  // answering: three SetDevice, two GetDevAddr and one each of the others make seven.
  for (const RecordedCall& c : handler_.calls.Calls()) methods.push_back(c.method);
  EXPECT_THAT(methods, ElementsAre("SetDevice", "SetDevice", "SetDevice", "GetDevAddr", "GetDevAddr",
                                   "GetApplication", "DeleteDevice"));
  EXPECT_EQ(handler_.calls.CallsTo("SetDevice")[2].Request<::handler::Device>().dev_id(), "x");
}

TEST(FakeDiscoveryTest, AnswersOverTLSFromItsAnnouncements) {
  FakeDiscovery discovery;
  discovery.Add(Announced("handler", "h1", "127.0.0.1:1"));
  // Same service and ID as the line above, so the list keeps one entry with the newer address,
  // which the first lookup below must return.
  discovery.Add(Announced("handler", "h1", "127.0.0.1:2"));  // replaces
  discovery.Add(Announced("router", "r1", "127.0.0.1:3"));
  const grpctest::KeyPair& tls = DiscoveryCertificate();
  // The server holds a pointer to `discovery`, so it is declared later and destroyed first.
  grpctest::TestServer server({&discovery}, &tls);

  auto roots = std::make_shared<roots::CertPool>();
  // The server's own certificate serves as the trusted root, so the client can verify it without
  // the system's roots.
  ASSERT_TRUE(roots->AppendCertsFromPEM(tls.cert_pem));
  auto conn = pool::Global().DialSecure(server.Address(), rpc::TLSConfig{"127.0.0.1", roots});
  ASSERT_TRUE(conn.ok());
  auto client = discovery::NewDiscoveryClient(*conn);

  discovery::GetRequest req;
  req.ServiceName = "handler";
  req.ID = "h1";
  // The token put into the context has to arrive as the metadata key "token", which the recorded
  // call shows further down.
  auto found = client->Get(vynctx::OutgoingContextWithToken(vynctx::Background(), "t"), req);
  ASSERT_TRUE(found.ok()) << found.error().Text();
  EXPECT_EQ(found->NetAddress, "127.0.0.1:2");

  req.ID = "h2";
  auto missing = client->Get(vynctx::Background(), req);
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error().Text(), HasSubstr("Service not found"));

  // The lookup that ended in NOT_FOUND is recorded too, hence two calls.
  std::vector<RecordedCall> calls = discovery.calls.CallsTo("Get");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Metadata("token"), "t");
  EXPECT_EQ(calls[1].Request<::discovery::GetRequest>().id(), "h2");
  pool::Global().CloseConn(*conn);
}

}  // namespace
}  // namespace vyn::testing
