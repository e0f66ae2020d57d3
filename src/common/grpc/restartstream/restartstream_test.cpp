// The restart paths against a scripted inner streamer, where every opening
// and every send and receive result is chosen by the test.
#include "common/grpc/restartstream/restartstream.h"

#include <grpcpp/support/byte_buffer.h>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/rpc/status.h"

namespace vyn::restartstream {
namespace {

using errors::Error;
using grpctest::Recorder;

std::string ToString(const grpc::ByteBuffer& b) {
  grpc::Slice s;
  if (!b.DumpToSingleSlice(&s).ok()) return "";
  return std::string(reinterpret_cast<const char*>(s.begin()), s.size());
}

// Works as both an outgoing and an incoming message, so a test can hand the same object to a send
// and to a receive.
struct Text final : rpc::OutMessage, rpc::InMessage {
  std::string value;
  explicit Text(std::string v = "") : value(std::move(v)) {}
  Error Encode(grpc::ByteBuffer* out) const override {
    grpc::Slice s(value);
    *out = grpc::ByteBuffer(&s, 1);
    return Error();
  }
  Error Decode(grpc::ByteBuffer* in) override {
    value = ToString(*in);
    return Error();
  }
};

// A stream whose results the test scripts; an exhausted script succeeds.
class FakeStream final : public rpc::ClientStream {
 public:
  // Each call takes one result from the front, and a default `Error` means success, so {Error(),
  // Status(14)} lets one receive succeed and then breaks.
  std::deque<Error> recv_results, send_results;
  std::vector<std::string> sent;
  int closes = 0;

  // Records the message before taking the scripted result, so a failed send shows in `sent` too
  // and a message retried once appears twice.
  Error SendMsg(const rpc::OutMessage& m) override {
    std::lock_guard lock(mu_);
    grpc::ByteBuffer b;
    m.Encode(&b).Ignore();
    sent.push_back(ToString(b));
    return Next(send_results);
  }
  Error RecvMsg(rpc::InMessage*) override {
    std::lock_guard lock(mu_);
    return Next(recv_results);
  }
  Error CloseSend() override {
    std::lock_guard lock(mu_);
    ++closes;
    return Error();
  }
  vynctx::Context Context() const override { return vynctx::Background().WithPeer({"10.0.0.9:1900", ""}); }

 private:
  static Error Next(std::deque<Error>& q) {
    if (q.empty()) return Error();
    Error e = q.front();
    q.pop_front();
    return e;
  }
  std::mutex mu_;
};

Error Status(int code) { return errors::NewStatusError(code, "scripted " + std::to_string(code)); }

// Tiny delays so that every path runs quickly; the shape is the real one.
Settings FastSettings() {
  Settings s = DefaultSettings();
  s.Backoff.BaseDelay = std::chrono::microseconds(100);
  s.Backoff.MaxDelay = std::chrono::milliseconds(2);
  return s;
}

// Runs the real interceptor over a scripted streamer. `SetUp` installs the recording logger before
// any stream is opened, as the interceptor fetches the logger for each call, and the tests follow
// the steps through its entries.
class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override { log::Set(rec_.logger); }
  void TearDown() override { log::Set(nullptr); }

  // Each opening takes the next scripted result.
  rpc::Opened Open(rpc::StreamDesc desc, Settings settings = FastSettings(),
                   vynctx::Context ctx = vynctx::Background()) {
    // Without a connection the closed-connection check is off, so only the codes and the context
    // decide about retries.
    rpc::StreamCall call{desc, "/router.Router/Subscribe", {}, nullptr};
    return Interceptor(settings)(ctx, call, [this](const vynctx::Context&, const rpc::StreamCall&) {
      // Counts restarts as well as first openings, since the stream keeps this function and calls
      // it for every attempt. It refers to the fixture, which must outlive any restart.
      ++openings_;
      if (script_.empty()) return rpc::Opened{std::make_shared<FakeStream>(), Error()};
      rpc::Opened o = script_.front();
      script_.pop_front();
      return o;
    });
  }
  std::vector<std::string> Messages() const { return rec_.recorder->Messages(); }

  grpctest::RecordingLogger rec_ = grpctest::NewRecordingLogger();
  std::deque<rpc::Opened> script_;
  int openings_ = 0;
};

// The flags are client streaming, then server streaming. The first one drives the replay: false
// makes the stream record its request and send it again after a restart.
const rpc::StreamDesc kServerStream{"Subscribe", false, true};
const rpc::StreamDesc kClientStream{"Uplink", true, false};

TEST_F(RestartTest, DefaultSettings) {
  EXPECT_EQ(DefaultSettings().RetryableCodes, (std::vector<int>{1, 2, 4, 10, 14}));
  EXPECT_EQ(DefaultSettings().Backoff.BaseDelay, std::chrono::seconds(1));
  EXPECT_EQ(ErrStreamClosed().Text(), "grpc: stream closed");
}

// Code 7 is not on the retryable list, so the log stops at the failure with no back-off entry. The
// returned stream holds no attempt, which is why the send and the receive find it closed.
TEST_F(RestartTest, NonRetryableFirstOpeningFailsAtOnce) {
  script_.push_back({nullptr, Status(7)});
  rpc::Opened o = Open(kServerStream);
  EXPECT_EQ(rpc::CodeOf(o.err), 7);
  ASSERT_TRUE(o.stream);  // the stream comes back with the error
  EXPECT_EQ(openings_, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"restartstream: starting", "restartstream: setup unsuccessful"}));
  Text m;
  EXPECT_EQ(o.stream->SendMsg(m), ErrStreamClosed());
  EXPECT_EQ(o.stream->RecvMsg(&m), ErrStreamClosed());
}

// The first opening skips the leading wait because its retry count is -1. After the failure come
// the wait logged as "backing off Start" and, with the count now 0, the plain one before the
// second opening.
TEST_F(RestartTest, RetryableFirstOpeningBacksOffTwiceThenOpens) {
  script_.push_back({nullptr, Status(14)});
  rpc::Opened o = Open(kServerStream);
  ASSERT_TRUE(o.err.ok());
  EXPECT_EQ(openings_, 2);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"restartstream: starting", "restartstream: setup unsuccessful",
                                                  "restartstream: backing off Start", "restartstream: backing off",
                                                  "restartstream: starting", "restartstream: started"}));
  auto entries = rec_.recorder->Entries();
  EXPECT_EQ(Recorder::Field(entries[0], "method"), "/router.Router/Subscribe");
  EXPECT_EQ(Recorder::Field(entries[1], "error"), "scripted 14");
  EXPECT_EQ(Recorder::Field(entries[3], "duration"), "100µs");  // the plain back-off of attempt 0 is exact
  EXPECT_EQ(Recorder::Field(entries[5], "server-ip"), "10.0.0.9:1900");
}

// The second receive meets code 14 on the first stream, opens the second, replays the request
// there and returns that stream's first result, so the caller sees two good receives in a row.
TEST_F(RestartTest, BrokenServerStreamIsReopenedAndTheRequestReplayed) {
  auto first = std::make_shared<FakeStream>();
  first->recv_results = {Error(), Status(14)};
  auto second = std::make_shared<FakeStream>();
  // The end is scripted twice because each receive uses up one entry, and an exhausted script
  // would report success.
  second->recv_results = {Error(), errors::EndOfStream(), errors::EndOfStream()};
  script_ = {{first, Error()}, {second, Error()}};

  rpc::Opened o = Open(kServerStream);
  ASSERT_TRUE(o.err.ok());
  ASSERT_TRUE(o.stream->SendMsg(Text("request")).ok());
  ASSERT_TRUE(o.stream->CloseSend().ok());
  Text m;
  EXPECT_TRUE(o.stream->RecvMsg(&m).ok());
  EXPECT_TRUE(o.stream->RecvMsg(&m).ok());  // from the second stream
  EXPECT_EQ(o.stream->RecvMsg(&m), errors::EndOfStream());
  EXPECT_EQ(o.stream->RecvMsg(&m), errors::EndOfStream());  // a clean end is never restarted
  EXPECT_EQ(openings_, 2);
  EXPECT_EQ(second->sent, std::vector<std::string>{"request"});
  // The count comes to three here: one close from the replay and one after each of the two
  // end-of-stream results.
  EXPECT_GE(second->closes, 1);  // the replay closes the sending side
  EXPECT_EQ(first->closes, 2);   // the caller's close and the close after the failure
}

// The receive restarts on code 10, Aborted, yet nothing is sent on the second stream: with client
// streaming no message is recorded, and only sends made after the restart reach it.
TEST_F(RestartTest, ClientStreamsAreNotReplayed) {
  auto first = std::make_shared<FakeStream>();
  first->recv_results = {Status(10)};
  auto second = std::make_shared<FakeStream>();
  script_ = {{first, Error()}, {second, Error()}};
  rpc::Opened o = Open(kClientStream);
  ASSERT_TRUE(o.stream->SendMsg(Text("uplink")).ok());
  Text m;
  EXPECT_TRUE(o.stream->RecvMsg(&m).ok());
  EXPECT_TRUE(second->sent.empty());
  ASSERT_TRUE(o.stream->SendMsg(Text("next")).ok());
  EXPECT_EQ(second->sent, std::vector<std::string>{"next"});
}

TEST_F(RestartTest, NonRetryableReceiveErrorIsReturnedWithoutRestart) {
  auto first = std::make_shared<FakeStream>();
  first->recv_results = {Status(16)};
  script_ = {{first, Error()}};
  rpc::Opened o = Open(kServerStream);
  Text m;
  EXPECT_EQ(rpc::CodeOf(o.stream->RecvMsg(&m)), 16);
  EXPECT_EQ(openings_, 1);
}

// The receive reports code 7 from the failed re-opening, not the code 14 that broke the stream.
// That failure clears the current attempt, hence the closed error from every call after it.
TEST_F(RestartTest, FailedReopeningClosesTheStream) {
  auto first = std::make_shared<FakeStream>();
  first->recv_results = {Status(14)};
  script_ = {{first, Error()}, {nullptr, Status(7)}};
  rpc::Opened o = Open(kServerStream);
  Text m;
  EXPECT_EQ(rpc::CodeOf(o.stream->RecvMsg(&m)), 7);
  EXPECT_EQ(o.stream->RecvMsg(&m), ErrStreamClosed());
  EXPECT_EQ(o.stream->SendMsg(m), ErrStreamClosed());
  EXPECT_EQ(o.stream->CloseSend(), ErrStreamClosed());
}

// No receive runs here, so the failed stream stays current and the retry of "a" goes to it again
// and succeeds. Code 3 then returns at once, which leaves a single back-off entry.
TEST_F(RestartTest, SendRetriesRetryableErrorsOnTheCurrentStream) {
  auto first = std::make_shared<FakeStream>();
  first->send_results = {Status(14), Error(), Status(3)};
  script_ = {{first, Error()}};
  rpc::Opened o = Open(kClientStream);
  EXPECT_TRUE(o.stream->SendMsg(Text("a")).ok());
  EXPECT_EQ(first->sent, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(rpc::CodeOf(o.stream->SendMsg(Text("b"))), 3);  // not retryable
  EXPECT_EQ(openings_, 1);                                  // sending never re-opens
  EXPECT_EQ(rec_.recorder->WithMessage("restartstream: backing off SendMsg").size(), 1u);
}

// With a base delay of one hour, the test finishes in reasonable time only if the cancel cuts the
// wait short.
TEST_F(RestartTest, CancelEndsEveryBackOffAtOnce) {
  Settings slow = DefaultSettings();
  slow.Backoff.BaseDelay = std::chrono::hours(1);
  slow.Backoff.MaxDelay = std::chrono::hours(2);

  // Waiting in the opening.
  {
    auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
    script_ = {{nullptr, Status(14)}};
    // Started before `Open`, which itself blocks in the wait. In the second block the stream opens
    // at once and it is the send that blocks, so the thread starts after the opening.
    std::thread canceller([this, cancel = cancel] {
      while (rec_.recorder->WithMessage("restartstream: backing off Start").empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      cancel();
    });
    rpc::Opened o = Open(kServerStream, slow, ctx);
    canceller.join();
    EXPECT_EQ(o.err, vynctx::Canceled());
  }
  // Waiting in a send.
  {
    auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
    auto stream = std::make_shared<FakeStream>();
    stream->send_results = {Status(14)};
    script_ = {{stream, Error()}};
    rpc::Opened o = Open(kClientStream, slow, ctx);
    std::thread canceller([this, cancel = cancel] {
      while (rec_.recorder->WithMessage("restartstream: backing off SendMsg").empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      cancel();
    });
    EXPECT_EQ(o.stream->SendMsg(Text("x")), vynctx::Canceled());
    canceller.join();
  }
}

// Code 1 is itself retryable, so the receive gives up here because the caller's context has ended,
// and it returns that context's error instead of the scripted one.
TEST_F(RestartTest, EndedContextStopsAReceiveInsteadOfRestarting) {
  auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
  auto first = std::make_shared<FakeStream>();
  first->recv_results = {Status(1)};
  script_ = {{first, Error()}};
  rpc::Opened o = Open(kServerStream, FastSettings(), ctx);
  cancel();
  Text m;
  EXPECT_EQ(o.stream->RecvMsg(&m), vynctx::Canceled());
  EXPECT_EQ(openings_, 1);
}

}  // namespace
}  // namespace vyn::restartstream
