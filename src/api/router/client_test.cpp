// The Router and RouterManager clients against real in-process servers built
// from protoc's generated services.
#include <gtest/gtest.h>

#include <mutex>

#include "api/router/client.h"
#include "api/router/fake_router_test.h"
#include "api/router/status.h"
#include "codec/grpc.h"
#include "common/grpc/restartstream/restartstream.h"
#include "common/grpc/rpc/call.h"
#include "common/grpc/rpc/status.h"
#include "common/grpc/vynctx/vynctx.h"

namespace vyn::router {
namespace {

using test::FakeRouter;
using test::WaitUntil;

// Answers from fixed values, some derived from the request, so that a test can tell a decoded
// reply from a default one. The metadata is the only state kept between calls.
class FakeManager final : public ::router::RouterManager::Service {
 public:
  grpc::Status GatewayStatus(grpc::ServerContext* ctx, const ::router::GatewayStatusRequest* req,
                             ::router::GatewayStatusResponse* resp) override {
    // The code and text are what the test reads back from the client's error. Returning here also
    // leaves the recorded metadata untouched.
    if (req->gateway_id() == "unknown") return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such gateway");
    {
      // The lock covers just the shared member; the response belongs to this call alone.
      std::lock_guard lock(mu_);
      metadata_ = grpctest::ClientMetadata(ctx);
    }
    resp->set_last_seen(1700000000000000000);
    // Carries the requested id back: "gw" must return as "p-gw", which proves that the request
    // arrived and the nested record was decoded.
    resp->mutable_status()->set_platform("p-" + req->gateway_id());
    return grpc::Status::OK;
  }
  grpc::Status GetStatus(grpc::ServerContext*, const ::router::StatusRequest*, ::router::Status* resp) override {
    resp->set_connected_gateways(3);
    // 0.5 is exact in binary floating point, so the test can compare for equality without a
    // tolerance.
    resp->mutable_uplink()->set_rate1(0.5f);
    return grpc::Status::OK;
  }
  // Of the last good GatewayStatus call. Written on a server thread, so
  // read under the lock.
  std::vector<std::string> Metadata() {
    // The copy is made while the lock is held, so the caller can read it without locking.
    std::lock_guard lock(mu_);
    return metadata_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> metadata_;
};

// Uses `EXPECT_TRUE` because gtest's `ASSERT_` macros work only in functions that return void.
std::shared_ptr<rpc::Conn> Connect(grpctest::TestServer& server) {
  auto conn = rpc::Dial(vynctx::Background(), server.Address(), {rpc::WithInsecure()});
  EXPECT_TRUE(conn.ok());
  return *conn;
}

TEST(RouterClient, StreamsUplinksAndStatusReports) {
  FakeRouter fake;
  // Declared after the fake it points to, so it is destroyed first and no handler outlives the
  // fake. The other tests keep this order.
  grpctest::TestServer server({&fake});
  std::unique_ptr<RouterClient> client = NewRouterClient(Connect(server));
  // Both streams below use this one context, so its id should reach the Router twice.
  vynctx::Context ctx = vynctx::OutgoingContextWithID(vynctx::Background(), "gw");

  auto up = client->Uplink(ctx);
  ASSERT_TRUE(up.ok()) << up.error().Text();
  UplinkMessage m;
  m.Payload = {1, 2};
  // An error converts to true when it holds a failure, so a successful send is the false case.
  ASSERT_FALSE((*up)->Send(m));
  ASSERT_FALSE((*up)->Send(m));
  // Waits for both uplinks while the sending side is still open, which shows that they are
  // delivered as they are sent and not held back until the close.
  ASSERT_TRUE(WaitUntil([&] { return fake.Uplinks().size() == 2; }));
  // The fake answers once the sending side is closed.
  Result<api::Empty> done = (*up)->CloseAndRecv();
  EXPECT_TRUE(done.ok()) << done.error().Text();

  auto gs = client->GatewayStatus(ctx);
  ASSERT_TRUE(gs.ok());
  gateway::Status s;
  s.Description = "roof";
  ASSERT_FALSE((*gs)->Send(s));
  EXPECT_TRUE((*gs)->CloseAndRecv().ok());
  ASSERT_EQ(fake.Statuses().size(), 1u);
  EXPECT_EQ(fake.Statuses()[0].description(), "roof");

  std::vector<std::string> md = fake.Metadata();
  // One entry from each stream: the fake's list covers both calls.
  EXPECT_EQ(std::count(md.begin(), md.end(), "id=gw"), 2);
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"Uplink", "GatewayStatus"}));
}

TEST(RouterClient, SubscribeEndsWithEndOfStream) {
  FakeRouter fake;
  ::router::DownlinkMessage d;
  d.set_payload("down");
  // The downlink and the end are queued before the server starts, so the two receives below depend
  // on no timing.
  fake.SendDownlink(d);
  fake.EndSubscribe();
  grpctest::TestServer server({&fake});
  std::unique_ptr<RouterClient> client = NewRouterClient(Connect(server));
  auto sub = client->Subscribe(vynctx::Background(), SubscribeRequest());
  ASSERT_TRUE(sub.ok());
  Result<DownlinkMessage> first = (*sub)->Recv();
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(first->Payload, (Bytes{'d', 'o', 'w', 'n'}));
  Result<DownlinkMessage> end = (*sub)->Recv();
  ASSERT_FALSE(end.ok());
  // Compares the error itself, since a broken connection would also make the receive fail.
  EXPECT_EQ(end.error(), errors::EndOfStream());
}

// Returns void so that it can use `ASSERT_` macros; a failed one leaves only this helper, and the
// loop in the test goes on to its next round.
void HeaderAndTrailer(FakeRouter& fake, RouterClient& client);

// The header and trailer of the Router, asked for in the orders a caller
// may choose: before anything was received, between receives, after the
// end, and repeatedly. None of them may trip the runtime, on a plain
// connection or through the restarting stream of the pool's chain.
TEST(RouterClient, HeaderAndTrailerInAnyOrder) {
  for (bool restarting : {false, true}) {
    SCOPED_TRACE(restarting ? "restarting stream" : "plain stream");
    // Each round gets its own fake and server, so checks such as the single recorded status hold
    // in both.
    FakeRouter fake;
    // Set before the server starts, so no handler can run without them.
    fake.header = {{"router-id", "r1"}};
    fake.trailer = {{"served", "2"}};
    ::router::DownlinkMessage d;
    d.set_payload("down");
    fake.SendDownlink(d);
    grpctest::TestServer server({&fake});
    std::vector<rpc::DialOption> options = {rpc::WithInsecure()};
    if (restarting) {
      options.push_back(rpc::WithChainStreamInterceptor({restartstream::Interceptor(restartstream::DefaultSettings())}));
    }
    auto conn = rpc::Dial(vynctx::Background(), server.Address(), options);
    ASSERT_TRUE(conn.ok());
    // The temporary client lives until the end of this statement, so the reference stays valid
    // throughout the call.
    HeaderAndTrailer(fake, *NewRouterClient(*conn));
  }
}

void HeaderAndTrailer(FakeRouter& fake, RouterClient& client) {
  const std::vector<std::string> header{"r1"}, trailer{"2"};
  // The values of one key; none when absent.
  auto of = [](const vynctx::Metadata& md, const std::string& key) {
    // A missing key gives an empty list, so a lost header shows up as a failed comparison and not
    // as a dereferenced end iterator.
    auto it = md.find(key);
    return it == md.end() ? std::vector<std::string>() : it->second;
  };

  // Subscribe: trailer early, header before the first receive.
  auto sub = client.Subscribe(vynctx::Background(), SubscribeRequest());
  ASSERT_TRUE(sub.ok());
  EXPECT_TRUE((*sub)->Trailer().empty());
  Result<vynctx::Metadata> first = (*sub)->Header();
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(of(*first, "router-id"), header);
  ASSERT_TRUE((*sub)->Recv().ok());
  EXPECT_EQ(of(*(*sub)->Header(), "router-id"), header);
  // One downlink has been received but the stream is still open, so there is no trailer yet.
  EXPECT_TRUE((*sub)->Trailer().empty());
  fake.EndSubscribe();
  // This receive must come before the trailer check, as it is what sees the end of the stream.
  EXPECT_EQ((*sub)->Recv().error(), errors::EndOfStream());
  EXPECT_EQ(of((*sub)->Trailer(), "served"), trailer);
  EXPECT_EQ(of(*(*sub)->Header(), "router-id"), header);

  // Uplink: the header only after the stream has ended, trailer first.
  auto up = client.Uplink(vynctx::Background());
  ASSERT_TRUE(up.ok());
  UplinkMessage m;
  m.Payload = {1};
  ASSERT_FALSE((*up)->Send(m));
  // Reads past the reply to the end of the stream, so the trailer can be checked next without a
  // further receive.
  EXPECT_TRUE((*up)->CloseAndRecv().ok());
  EXPECT_EQ(of((*up)->Trailer(), "served"), trailer);
  EXPECT_EQ(of(*(*up)->Header(), "router-id"), header);
  // Asks again to show that the first call didn't use the header up.
  EXPECT_EQ(of(*(*up)->Header(), "router-id"), header);

  // GatewayStatus: the header asked first (the Router sends it only when it
  // answers), then the generic operations.
  auto gs = client.GatewayStatus(vynctx::Background());
  ASSERT_TRUE(gs.ok());
  gateway::Status s;
  s.Platform = "generic";
  // `Encoded` presents the record as the untyped message that `SendMsg` takes; `Decoded` below
  // does the same for receiving.
  ASSERT_FALSE((*gs)->SendMsg(rpc::Encoded<gateway::Status>(s)));
  ASSERT_FALSE((*gs)->CloseSend());
  // The sending side has to be closed first: the fake answers only then, and the header comes with
  // its answer, so asking earlier would wait without end.
  EXPECT_EQ(of(*(*gs)->Header(), "router-id"), header);
  api::Empty reply;
  rpc::Decoded<api::Empty> in(&reply);
  EXPECT_FALSE((*gs)->RecvMsg(&in));
  // The first receive took the reply; this one finds the end and thereby makes the trailer
  // available.
  EXPECT_EQ((*gs)->RecvMsg(&in), errors::EndOfStream());
  EXPECT_EQ(of((*gs)->Trailer(), "served"), trailer);
  ASSERT_EQ(fake.Statuses().size(), 1u);
  EXPECT_EQ(fake.Statuses()[0].platform(), "generic");
}

// A header that never comes: the wait ends with the stream.
TEST(RouterClient, HeaderWaitEndsWithTheStream) {
  FakeRouter fake;
  fake.stall_uplink = true;
  grpctest::TestServer server({&fake});
  std::unique_ptr<RouterClient> client = NewRouterClient(Connect(server));
  auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
  auto up = client->Uplink(ctx);
  ASSERT_TRUE(up.ok());
  // Waits until the handler is running, so that the cancel hits a live stream and not a call that
  // has yet to reach the server.
  ASSERT_TRUE(WaitUntil([&] { return fake.Calls().size() == 1; }));
  cancel();
  Result<vynctx::Metadata> header = (*up)->Header();
  // A cancelled wait counts as success with empty metadata. A caller therefore can't take an `ok`
  // header as proof that the Router answered; the failure shows in the receives.
  ASSERT_TRUE(header.ok());
  EXPECT_TRUE(header->empty());
  EXPECT_TRUE((*up)->Trailer().empty());
}

TEST(RouterClient, Activate) {
  FakeRouter fake;
  grpctest::TestServer server({&fake});
  std::unique_ptr<RouterClient> client = NewRouterClient(Connect(server));
  DeviceActivationRequest req;
  // Sixteen hex digits make eight bytes, "01" becoming the byte 1 and so on up to 8.
  req.DevEUI = *types::ParseDevEUI("0102030405060708");
  Result<DeviceActivationResponse> resp = client->Activate(vynctx::Background(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().Text();
  ASSERT_EQ(fake.Activations().size(), 1u);
  // No byte is zero, so the string built from the literal keeps all eight; an identifier
  // containing a zero byte would be cut short here.
  EXPECT_EQ(fake.Activations()[0].dev_eui(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08"));
}

TEST(RouterManagerClient, CallsPassThrough) {
  FakeManager fake;
  grpctest::TestServer server({&fake});
  std::unique_ptr<RouterManagerClient> client = NewRouterManagerClient(Connect(server));
  // The fake records metadata as key=value, so this token is looked for below as "token=tok".
  vynctx::Context ctx = vynctx::OutgoingContextWithToken(vynctx::Background(), "tok");
  GatewayStatusRequest req;
  req.GatewayID = "gw";
  Result<GatewayStatusResponse> resp = client->GatewayStatus(ctx, req);
  ASSERT_TRUE(resp.ok()) << resp.error().Text();
  EXPECT_EQ(resp->GetLastSeen(), 1700000000000000000);
  EXPECT_EQ(resp->GetStatus().Platform, "p-gw");
  std::vector<std::string> md = fake.Metadata();
  EXPECT_NE(std::find(md.begin(), md.end(), "token=tok"), md.end());

  Result<Status> status = client->GetStatus(ctx, StatusRequest());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->GetConnectedGateways(), 3u);
  // The nested record comes back as a pointer, so it is checked before the next line reads through
  // it.
  ASSERT_NE(status->GetUplink(), nullptr);
  EXPECT_EQ(status->GetUplink()->Rate1, 0.5f);

  // A failure comes back as the connection's chain made it.
  req.GatewayID = "unknown";
  // Repeats the call with the same context and only the id changed, so the failure can come from
  // nothing but the id.
  Result<GatewayStatusResponse> missing = client->GatewayStatus(ctx, req);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(rpc::CodeOf(missing.error()), rpc::kNotFound);
  EXPECT_EQ(rpc::DescriptionOf(missing.error()), "no such gateway");
}

}  // namespace
}  // namespace vyn::router
