// The router stream client against real in-process Routers: fan-out to two
// routers, merged downlinks, dropping full queues, and the end of every task
// at close.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>

#include "api/router/fake_router_test.h"
#include "api/router/routerclient/routerclient.h"
#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/rpc/conn.h"

namespace vyn::routerclient {
namespace {

using router::test::FakeRouter;
using router::test::WaitUntil;

// Runs the client against in-process Routers and checks what the Routers received, what the merged
// downlink queue delivers and which log lines were recorded. The fixture puts a recording logger
// in place before each test, because a `Client` picks up the global logger when it is constructed.
// Work on other threads is awaited by polling, by a timed receive or by destroying the gateway,
// which joins its tasks. The last tests need no Router: they check the stream-end report and the
// queue by themselves.
class RouterClientTest : public ::testing::Test {
 protected:
  void SetUp() override { log::Set(rec_.logger); }
  void TearDown() override { log::Set(nullptr); }

  std::shared_ptr<rpc::Conn> Connect(grpctest::TestServer& server) {
    auto conn = rpc::Dial(vynctx::Background(), server.Address(), {rpc::WithInsecure()});
    EXPECT_TRUE(conn.ok());
    return *conn;
  }
  size_t Count(const std::string& message) { return rec_.recorder->WithMessage(message).size(); }
  // The "Routers" field of the last line with that message.
  std::string LastRouters(const std::string& message) {
    auto entries = rec_.recorder->WithMessage(message);
    return entries.empty() ? "<none>" : grpctest::Recorder::Field(entries.back(), "Routers");
  }
  // Counts calls of whatever method, so `n` must match the streams wanted: 3 with downlinks, 2
  // without.
  static bool AllOpen(FakeRouter& r, size_t n) { return r.Calls().size() >= n; }

  grpctest::RecordingLogger rec_ = grpctest::NewRecordingLogger();
};

router::UplinkMessage Uplink(uint8_t b) {
  router::UplinkMessage m;
  m.Payload = {b};
  m.GatewayMetadata.GatewayID = "gw";
  return m;
}

TEST_F(RouterClientTest, FansOutToTwoRoutersAndMergesDownlinks) {
  FakeRouter a, b;
  grpctest::TestServer server_a({&a}), server_b({&b});
  Client client(DefaultClientConfig());
  client.AddServer("router-a", Connect(server_a));
  client.AddServer("router-b", Connect(server_b));
  EXPECT_EQ(Count("Adding Router server"), 2u);
  {
    // The inner scope destroys the gateway before the final counts; its destructor joins the
    // workers, and they join their receivers.
    std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw-1", "secret", true);
    // An open that succeeded on the client's side does not prove that the Router's handler has run
    // yet, hence the polling.
    ASSERT_TRUE(WaitUntil([&] { return AllOpen(a, 3) && AllOpen(b, 3); }));
    gw->Uplink(Uplink(1));
    gateway::Status status;
    status.Platform = "test";
    gw->Status(status);
    for (FakeRouter* r : {&a, &b}) {
      ASSERT_TRUE(WaitUntil([&] { return r->Uplinks().size() == 1 && r->Statuses().size() == 1; }));
      EXPECT_EQ(r->Uplinks()[0].payload(), std::string("\x01"));
      EXPECT_EQ(r->Uplinks()[0].gateway_metadata().gateway_id(), "gw");
      EXPECT_EQ(r->Statuses()[0].platform(), "test");
      std::vector<std::string> md = r->Metadata();
      // The ID and token travel with each stream, so three streams give three copies of both.
      EXPECT_EQ(std::count(md.begin(), md.end(), "id=gw-1"), 3);
      EXPECT_EQ(std::count(md.begin(), md.end(), "token=secret"), 3);
    }
    EXPECT_EQ(LastRouters("Sending UplinkMessage to router"), "2");
    EXPECT_EQ(LastRouters("Sending Status to router"), "2");

    ::router::DownlinkMessage da, db;
    da.set_payload("A");
    db.set_payload("B");
    a.SendDownlink(da);
    b.SendDownlink(db);
    auto queue = gw->Downlink();
    ASSERT_TRUE(queue.ok());
    // Each router has its own receive task feeding the queue, so "A" and "B" may arrive in either
    // order; a set ignores it.
    std::set<std::string> got;
    for (int i = 0; i < 2; ++i) {
      Received<router::DownlinkMessage> r = (*queue)->Receive(std::chrono::seconds(10));
      ASSERT_TRUE(r.item);
      got.insert(std::string(r.item->Payload.begin(), r.item->Payload.end()));
    }
    EXPECT_EQ(got, (std::set<std::string>{"A", "B"}));
    gw->Close();
    // Closing ends every stream, so the merged queue closes.
    EXPECT_TRUE((*queue)->Receive(std::chrono::seconds(10)).closed);
  }
  // The streams' owner is gone: every task has ended.
  EXPECT_EQ(Count("Done handling Gateway streams"), 2u);
  // One receiver per router logs each of these, and cancellation comes from `Close`, so two
  // routers give exactly two lines of each kind.
  EXPECT_EQ(Count("Subscribe stream canceled"), 2u);
  EXPECT_EQ(Count("Uplink stream canceled"), 2u);
  EXPECT_EQ(Count("GatewayStatus stream canceled"), 2u);
  client.Close();
}

TEST_F(RouterClientTest, AFullQueueDropsWithAWarning) {
  FakeRouter stalled;
  stalled.stall_uplink = true;
  grpctest::TestServer server({&stalled});
  Client client(DefaultClientConfig());
  client.AddServer("slow", Connect(server));
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "", false);
  // Without downlinks a router gets two streams, Uplink and GatewayStatus.
  ASSERT_TRUE(WaitUntil([&] { return AllOpen(stalled, 2); }));
  // The Router reads nothing, so the worker's sends soon stop at flow
  // control and the queue fills.
  router::UplinkMessage big = Uplink(0);
  // One MiB per message uses up the flow-control window after few sends. With small messages the
  // worker could keep draining the queue and no offer would be refused.
  big.Payload.assign(1 << 20, 0xAB);
  // Stops at the first refusal. Ten messages can wait in the queue, so the bound of 64 leaves
  // ample room for those already taken by the worker, and keeps a failing test from looping
  // forever.
  for (int i = 0; i < 64 && Count("UplinkMessage buffer full") == 0; ++i) gw->Uplink(big);
  auto full = rec_.recorder->WithMessage("UplinkMessage buffer full");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full[0].level, log::Level::Warn);
  EXPECT_EQ(grpctest::Recorder::Field(full[0], "Router"), "slow");
  EXPECT_EQ(grpctest::Recorder::Field(full[0], "GatewayID"), "gw");
  // An empty token still travels, as an empty value.
  std::vector<std::string> md = stalled.Metadata();
  EXPECT_NE(std::find(md.begin(), md.end(), "token="), md.end());
  // Close ends the blocked send too.
  gw.reset();
  // The worker logs this line after its send loop returns, so it also shows that the blocked send
  // came back.
  EXPECT_EQ(Count("Done handling Gateway streams"), 1u);
}

TEST_F(RouterClientTest, AFullDownlinkQueueDropsWithAWarning) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  Client client(DefaultClientConfig());
  client.AddServer("r", Connect(server));
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", true);
  // Sends 'a' to 'k', one more than the ten the merged queue holds. Nobody receives meanwhile, so
  // exactly one message is refused.
  for (int i = 0; i < 11; ++i) {
    ::router::DownlinkMessage d;
    d.set_payload(std::string(1, static_cast<char>('a' + i)));
    r.SendDownlink(d);
  }
  ASSERT_TRUE(WaitUntil([&] { return Count("Downlink buffer full") == 1; }));
  auto queue = gw->Downlink();
  ASSERT_TRUE(queue.ok());
  EXPECT_EQ((*queue)->Len(), 10u);
  Received<router::DownlinkMessage> first = (*queue)->Receive(std::chrono::seconds(10));
  ASSERT_TRUE(first.item);
  // A full queue refuses the newcomer and keeps what it has: 'k' is lost and 'a' is still the
  // oldest.
  EXPECT_EQ(first.item->Payload, std::vector<uint8_t>{'a'});
}

TEST_F(RouterClientTest, WithoutRouters) {
  Client client(DefaultClientConfig());
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", true);
  gw->Uplink(Uplink(1));
  gw->Status(gateway::Status());
  EXPECT_EQ(LastRouters("Sending UplinkMessage to router"), "0");
  EXPECT_EQ(LastRouters("Sending Status to router"), "0");
  auto queue = gw->Downlink();
  ASSERT_TRUE(queue.ok());
  // With no routers there is no worker to release the merged queue, so it is closed during
  // start-up. Otherwise this receive would run into its timeout.
  EXPECT_TRUE((*queue)->Receive(std::chrono::seconds(10)).closed);
}

TEST_F(RouterClientTest, DownlinksNotWanted) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  Client client(DefaultClientConfig());
  client.AddServer("r", Connect(server));
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", false);
  auto queue = gw->Downlink();
  ASSERT_FALSE(queue.ok());
  // The downlink queue was never created, and that absence is what `Downlink` reports as this
  // error.
  EXPECT_EQ(queue.error(), ErrDownlinkInactive());
  EXPECT_EQ(queue.error().Text(), "Downlink stream not active");
  ASSERT_TRUE(WaitUntil([&] { return AllOpen(r, 2); }));
  // Joining the workers first means that no stream can be opened after the calls are read.
  gw.reset();
  std::vector<std::string> calls = r.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Subscribe"), 0);
}

TEST_F(RouterClientTest, AbsentConnectionsAndEndedSubscriptions) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  Client client(DefaultClientConfig());
  // The absent connection still counts as one of two places on the merged queue. Its worker gives
  // that place up at once, so the end of the other router's subscription alone closes the queue.
  client.AddServer("nowhere", nullptr);
  client.AddServer("r", Connect(server));
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", true);
  ASSERT_TRUE(WaitUntil([&] { return AllOpen(r, 3); }));
  // The router without a connection left both tables at once.
  gw->Uplink(Uplink(1));
  EXPECT_EQ(LastRouters("Sending UplinkMessage to router"), "1");
  r.EndSubscribe();
  auto queue = gw->Downlink();
  ASSERT_TRUE(queue.ok());
  EXPECT_TRUE((*queue)->Receive(std::chrono::seconds(10)).closed);
  // The receive task logs the stream's end before it releases its place, so once the queue is seen
  // closed this line must already be there.
  auto ended = rec_.recorder->WithMessage("Subscribe stream ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].level, log::Level::Debug);
  EXPECT_EQ(grpctest::Recorder::Field(ended[0], "Router"), "r");
  EXPECT_NE(grpctest::Recorder::Field(ended[0], "error"), "<absent>");

  // After the workers end, nothing is offered any more.
  gw->Close();
  // `Close` does not wait for the tasks, so the table empties a little later. Each attempt offers
  // again because the router count is logged per offer.
  ASSERT_TRUE(WaitUntil([&] {
    gw->Uplink(Uplink(2));
    return LastRouters("Sending UplinkMessage to router") == "0";
  }));
}

TEST_F(RouterClientTest, ClientCloseEndsTheGatewaysAndClosesConnections) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  auto conn = Connect(server);
  Client client(DefaultClientConfig());
  client.AddServer("r", conn);
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", true);
  // The gateway itself is not closed here: its context derives from the client's, so this
  // cancellation reaches its streams and closes the merged queue.
  client.Close();
  EXPECT_TRUE(conn->IsClosed());
  auto queue = gw->Downlink();
  ASSERT_TRUE(queue.ok());
  EXPECT_TRUE((*queue)->Receive(std::chrono::seconds(10)).closed);
  gw.reset();
  // A worker with a connection logs the "Done" line even if its Uplink stream failed to open, so a
  // sum of 1 also requires that no such failure was logged.
  EXPECT_EQ(Count("Done handling Gateway streams") + Count("Could not set up Uplink stream"), 1u);
}

TEST_F(RouterClientTest, AnUplinkStreamThatCannotOpen) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  // The connection refuses to open Uplink streams, as a Router might.
  rpc::StreamInterceptor refuse_uplink = [](const vynctx::Context& ctx, const rpc::StreamCall& call,
                                           const rpc::Streamer& next) {
    // Returning without calling `next` keeps the request from ever reaching the Router.
    if (call.method == "/router.Router/Uplink") return rpc::Opened{nullptr, errors::New("no uplinks here")};
    return next(ctx, call);
  };
  auto conn = rpc::Dial(vynctx::Background(), server.Address(),
                        {rpc::WithInsecure(), rpc::WithChainStreamInterceptor({refuse_uplink})});
  ASSERT_TRUE(conn.ok());
  Client client(DefaultClientConfig());
  client.AddServer("r", *conn);
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", false);
  // This line is logged after all opens were tried, so the uplink queue has already left its table
  // and the counts below are settled.
  ASSERT_TRUE(WaitUntil([&] { return Count("Start handling Gateway streams") == 1; }));
  auto warn = rec_.recorder->WithMessage("Could not set up Uplink stream");
  ASSERT_EQ(warn.size(), 1u);
  EXPECT_EQ(warn[0].level, log::Level::Warn);
  EXPECT_EQ(grpctest::Recorder::Field(warn[0], "error"), "no uplinks here");
  gw->Uplink(Uplink(1));
  EXPECT_EQ(LastRouters("Sending UplinkMessage to router"), "0");
  gw->Status(gateway::Status());
  EXPECT_EQ(LastRouters("Sending Status to router"), "1");
  ASSERT_TRUE(WaitUntil([&] { return r.Statuses().size() == 1; }));
}

TEST_F(RouterClientTest, AMessageQueuedForAStreamThatNeverOpenedIsDropped) {
  FakeRouter r;
  grpctest::TestServer server({&r});
  // The Uplink stream fails to open only after the caller has queued a
  // message for it.
  std::promise<void> release;
  // The interceptor captures the future by copy, which a plain `std::future` would not allow.
  std::shared_future<void> released = release.get_future().share();
  rpc::StreamInterceptor late_refusal = [released](const vynctx::Context& ctx, const rpc::StreamCall& call,
                                                  const rpc::Streamer& next) {
    if (call.method != "/router.Router/Uplink") return next(ctx, call);
    // Holds the worker inside its first open. Its queues entered the tables before the worker
    // started, so uplinks are accepted meanwhile.
    released.wait();
    return rpc::Opened{nullptr, errors::New("no uplinks here")};
  };
  auto conn = rpc::Dial(vynctx::Background(), server.Address(),
                        {rpc::WithInsecure(), rpc::WithChainStreamInterceptor({late_refusal})});
  ASSERT_TRUE(conn.ok());
  Client client(DefaultClientConfig());
  client.AddServer("r", *conn);
  // Returns after the bounded set-up wait, the worker still opening.
  std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw", "t", false);
  gw->Uplink(Uplink(1));
  EXPECT_EQ(LastRouters("Sending UplinkMessage to router"), "1");
  // The failed open removes the queue from the table, but the worker keeps its own reference and
  // still takes the waiting message, only to find no stream for it.
  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return Count("Unexpected error in stream send") == 1; }));
  auto entry = rec_.recorder->WithMessage("Unexpected error in stream send")[0];
  EXPECT_EQ(entry.level, log::Level::Warn);
  EXPECT_EQ(grpctest::Recorder::Field(entry, "panic"), "Uplink stream not open");
  // The loop goes on: status reports still get through.
  gw->Status(gateway::Status());
  ASSERT_TRUE(WaitUntil([&] { return r.Statuses().size() == 1; }));
}

// Status codes 1 and 4 are gRPC's canceled and deadline exceeded. Code 14 appears twice, since
// only the description tells a closing connection from a real failure.
TEST(StreamEndReport, Table) {
  struct Case {
    errors::Error err;
    std::string message;
    log::Level level;
  } cases[] = {
      {errors::Error(), "Uplink stream closed", log::Level::Debug},
      {errors::EndOfStream(), "Uplink stream ended", log::Level::Debug},
      {vynctx::Canceled(), "Uplink stream canceled", log::Level::Debug},
      {errors::NewStatusError(1, "x"), "Uplink stream canceled", log::Level::Debug},
      {vynctx::DeadlineExceeded(), "Uplink stream deadline exceeded", log::Level::Debug},
      {errors::NewStatusError(4, "x"), "Uplink stream deadline exceeded", log::Level::Debug},
      {errors::NewStatusError(14, "grpc: the client connection is closing"), "Uplink stream connection closed",
       log::Level::Debug},
      {errors::NewStatusError(14, "gone"), "Uplink stream closed unexpectedly", log::Level::Warn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh recorder for each case, so that exactly one entry is expected every time.
    grpctest::RecordingLogger rec = grpctest::NewRecordingLogger();
    LogStreamEnd(rec.logger, "Uplink", c.err);
    auto entries = rec.recorder->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, c.message);
    EXPECT_EQ(entries[0].level, c.level);
    // Both sides are booleans: the "error" field must be absent exactly when there was no error.
    EXPECT_EQ(grpctest::Recorder::Field(entries[0], "error") == "<absent>", !c.err);
  }
}

TEST(Queue, OffersNeverBlock) {
  Queue<int> q(10);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(q.Offer(i));
  EXPECT_FALSE(q.Offer(10));
  EXPECT_EQ(*q.TryTake(), 0);
  // Taking 0 freed one place, so 11 fits and the queue holds 1 to 9 and 11.
  EXPECT_TRUE(q.Offer(11));
  q.Close();
  EXPECT_FALSE(q.Offer(12));
  int n = 0;
  // `closed` stays false while items remain, so the loop drains all ten before it ends, even
  // though the queue was closed first.
  for (Received<int> r; !(r = q.Receive(std::chrono::seconds(1))).closed;) n += r.item ? 1 : 0;
  EXPECT_EQ(n, 10);
  Queue<int> empty(10);
  Received<int> none = empty.Receive(std::chrono::nanoseconds(0));
  EXPECT_FALSE(none.item);
  // Neither an item nor `closed` means that the time ran out.
  EXPECT_FALSE(none.closed);
}

TEST(Queue, ACapacityBelowOneCountsAsOne) {
  // Converted to `size_t` unchecked, -1 would become the largest possible capacity, so the clamp
  // has to come before the cast.
  for (std::ptrdiff_t capacity : {0, -1, -100}) {
    SCOPED_TRACE(capacity);
    Queue<int> q(capacity);
    EXPECT_EQ(q.Capacity(), 1u);
    EXPECT_TRUE(q.Offer(1));
    EXPECT_FALSE(q.Offer(2));
    EXPECT_EQ(q.Len(), 1u);
  }
}

TEST(Queue, AClosedQueueAcceptsNothingEvenWithRoom) {
  auto wakeup = std::make_shared<Wakeup>();
  Queue<int> q(5, wakeup);
  ASSERT_TRUE(q.Offer(1));
  q.Close();
  // Read after `Close`, which bumps the generation itself: the offer made it 1 and closing made it
  // 2.
  uint64_t seen = wakeup->Generation();
  EXPECT_FALSE(q.Offer(2));
  EXPECT_EQ(q.Len(), 1u);
  EXPECT_EQ(wakeup->Generation(), seen);  // a refused offer wakes no one
  EXPECT_EQ(*q.TryTake(), 1);
  // Draining does not reopen the queue; even an empty one refuses once closed.
  EXPECT_FALSE(q.Offer(3));
  Received<int> r = q.Receive(std::chrono::seconds(1));
  EXPECT_FALSE(r.item);
  EXPECT_TRUE(r.closed);
}

}  // namespace
}  // namespace vyn::routerclient
