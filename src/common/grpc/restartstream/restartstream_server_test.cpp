// The restart paths against a real in-process server.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/restartstream/restartstream.h"
#include "common/grpc/rpc/proto.h"
#include "common/grpc/rpclog/rpclog.h"

namespace vyn::restartstream {
namespace {

using grpctest::Echo;
using vynctx::Background;
using Writer = grpc::ServerWriter<Echo>;

Settings Fast() {
  Settings s = DefaultSettings();
  s.Backoff.BaseDelay = std::chrono::milliseconds(1);
  s.Backoff.MaxDelay = std::chrono::milliseconds(5);
  return s;
}

Echo Text(const std::string& t) {
  Echo e;
  e.set_text(t);
  return e;
}

// Gives each test a fresh service, server and recorder. A script on `service_` has to be set
// before `Connect`, whose `server_->` starts the server. `service_` is declared ahead of
// `server_`, so it is still alive while the server is destroyed.
class ServerRestartTest : public ::testing::Test {
 protected:
  void SetUp() override { log::Set(rec_.logger); }
  void TearDown() override { log::Set(nullptr); }

  std::shared_ptr<rpc::Conn> Connect(Settings settings = Fast()) {
    auto conn = rpc::Dial(Background(), server_->Address(),
                          {rpc::WithInsecure(),
                           rpc::WithChainStreamInterceptor({Interceptor(settings), rpclog::StreamClientInterceptor()})});
    EXPECT_TRUE(conn.ok());
    return *conn;
  }
  rpc::Stream<Echo, Echo> Subscribe(rpc::Conn& conn, const Echo& req, vynctx::Context ctx = Background()) {
    auto s = rpc::OpenServerStream<Echo, Echo>(conn, ctx, "/vyntest.Tester/ServerStream", req);
    EXPECT_TRUE(s.ok()) << s.error().Text();
    return *s;
  }

  grpctest::RecordingLogger rec_ = grpctest::NewRecordingLogger();

  grpctest::TesterService service_;
  grpctest::LazyServer server_{&service_};
};

TEST_F(ServerRestartTest, BrokenServerStreamResumesWithTheSameRequest) {
  std::mutex mu;
  std::vector<std::string> requests;
  // Runs on the server's own threads, hence the mutex around `requests`. The call number is part
  // of each text: the first call sends 1.0 and 1.1 and breaks, the second sends 2.0 and 2.1 and
  // ends cleanly.
  service_.server_stream = [&](grpc::ServerContext*, const Echo& in, Writer* w) {
    int call;
    {
      std::lock_guard lock(mu);
      requests.push_back(in.text());
      call = static_cast<int>(requests.size());
    }
    for (int i = 0; i < 2; ++i) w->Write(Text(std::to_string(call) + "." + std::to_string(i)));
    return call == 1 ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting") : grpc::Status::OK;
  };
  auto conn = Connect();
  auto stream = Subscribe(*conn, Text("subscribe"));
  Echo got;
  std::vector<std::string> texts;
  errors::Error err;
  while (!(err = stream.Recv(&got))) texts.push_back(got.text());
  EXPECT_EQ(err, errors::EndOfStream());
  EXPECT_EQ(texts, (std::vector<std::string>{"1.0", "1.1", "2.0", "2.1"}));
  std::lock_guard lock(mu);
  EXPECT_EQ(requests, (std::vector<std::string>{"subscribe", "subscribe"}));
  // Every attempt passes the logging interceptor inside the restarting one.
  EXPECT_EQ(rec_.recorder->WithMessage("rpc-client: stream starting").size(), 2u);
}

// No script is set, so the default method sends two messages per call and then ends with
// `fail_code`. Code 7, PermissionDenied, is not on the retryable list, so both ends are final and
// the server sees two calls, one per subscription.
TEST_F(ServerRestartTest, CleanEndAndNonRetryableFailuresAreNotRestarted) {
  auto conn = Connect();
  Echo req = Text("x");
  req.set_count(2);
  auto clean = Subscribe(*conn, req);
  Echo got;
  while (!clean.Recv(&got)) {
  }
  EXPECT_EQ(clean.Recv(&got), errors::EndOfStream());

  req.set_fail_code(7);
  req.set_fail_message("not yours");
  auto denied = Subscribe(*conn, req);
  errors::Error err;
  while (!(err = denied.Recv(&got))) {
  }
  EXPECT_EQ(err.Text(), "rpc error: code = PermissionDenied desc = not yours");
  EXPECT_EQ(service_.server_stream_calls, 2);
}

// The first opening does not wait, so the one-hour delay is first met by the restart inside
// `Recv`, after the server has failed the call with code 14.
TEST_F(ServerRestartTest, CloseDuringBackOffReturnsAtOnce) {
  Settings slow = DefaultSettings();
  slow.Backoff.BaseDelay = std::chrono::hours(1);
  slow.Backoff.MaxDelay = std::chrono::hours(1);
  Echo req = Text("x");
  req.set_fail_code(14);
  auto conn = Connect(slow);
  auto stream = Subscribe(*conn, req);
  std::thread closer([&] {
    // The entry is logged just before the wait, so seeing it means that the receive has already
    // failed and is restarting.
    while (rec_.recorder->WithMessage("restartstream: backing off").empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stream.Close();
  });
  Echo got;
  EXPECT_EQ(stream.Recv(&got), vynctx::Canceled());
  closer.join();
  EXPECT_EQ(stream.Recv(&got), ErrStreamClosed());
}

// A cancelled call ends with a code that is on the retryable list, so the receive must look at the
// caller's context to tell the caller's own cancel from a break.
TEST_F(ServerRestartTest, CancelledPendingReceiveIsNotRestarted) {
  service_.server_stream = [](grpc::ServerContext* ctx, const Echo&, Writer*) {
    while (!ctx->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return grpc::Status::CANCELLED;
  };
  auto conn = Connect();
  auto [ctx, cancel] = vynctx::WithCancel(Background());
  auto stream = Subscribe(*conn, Text("x"), ctx);
  std::thread canceller([&, cancel = cancel] {
    while (service_.server_stream_calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cancel();
  });
  Echo got;
  EXPECT_EQ(stream.Recv(&got), vynctx::Canceled());
  canceller.join();
  EXPECT_EQ(service_.server_stream_calls, 1);
  EXPECT_TRUE(rec_.recorder->WithMessage("restartstream: backing off RecvMsg").empty());
}

// The server's code 14 invites a restart, but opening on a closed connection is final. The first
// receive returns the error of that opening, and the next one finds no stream.
TEST_F(ServerRestartTest, ClosedConnectionEndsTheRestarts) {
  Echo req = Text("x");
  req.set_fail_code(14);
  auto conn = Connect();
  auto stream = Subscribe(*conn, req);
  ASSERT_TRUE(conn->Close().ok());
  Echo got;
  EXPECT_EQ(stream.Recv(&got), rpc::ErrConnClosing());
  EXPECT_EQ(stream.Recv(&got), ErrStreamClosed());
}

TEST_F(ServerRestartTest, SendAndReceiveGoOnAcrossARestart) {
  service_.bidi = [this](grpc::ServerContext*, grpc::ServerReaderWriter<Echo, Echo>* s) {
    // The counter already includes the running call. The first call echoes three messages, n = 0
    // to 2, and breaks on reading the fourth; the second goes on until the client closes.
    bool first = service_.bidi_calls == 1;
    Echo e;
    for (int n = 0; s->Read(&e); ++n) {
      if (first && n == 3) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting");
      s->Write(e);
    }
    return grpc::Status::OK;
  };
  auto conn = Connect();
  auto stream = rpc::OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_TRUE(stream.ok());
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done) {
      stream->Send(Text("m")).Ignore();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stream->CloseSend().Ignore();
  });
  Echo got;
  int after_restart = 0;
  errors::Error err;
  while (!(err = stream->Recv(&got))) {
    // Counts only messages received once the second call has begun. The fifth tells the sender to
    // close, which lets the server end the stream cleanly.
    if (service_.bidi_calls >= 2 && ++after_restart == 5) done = true;
  }
  // Needed when the loop ended early on an error: the sender would otherwise never stop and the
  // join would hang.
  done = true;
  sender.join();
  EXPECT_EQ(err, errors::EndOfStream());
  EXPECT_GE(after_restart, 5);
  EXPECT_EQ(service_.bidi_calls, 2);
}

}  // namespace
}  // namespace vyn::restartstream
