// Streams on the runtime: every misuse that would make gRPC abort the
// process comes back as an error instead.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"
#include "common/grpc/rpc/transport.h"

namespace vyn::rpc {
namespace {

using grpctest::Echo;
using vynctx::Background;

// A non-zero `fail_code` asks the test service to end the call with that status code.
Echo Text(const std::string& t, int fail_code = 0) {
  Echo e;
  e.set_text(t);
  e.set_fail_code(fail_code);
  return e;
}

// Every test gets a fresh service and server, so a handler one test installs cannot leak into the
// next. Connections are made by the tests themselves.
class StreamTest : public ::testing::Test {
 protected:
  std::shared_ptr<Conn> Connect() {
    Result<std::shared_ptr<Conn>> conn = Dial(Background(), server_->Address(), {WithInsecure()});
    EXPECT_TRUE(conn.ok());
    return *conn;
  }
  // Declared before the server that holds its address, so it is destroyed after it.
  grpctest::TesterService service_;
  grpctest::LazyServer server_{&service_};
};

TEST_F(StreamTest, ServerStreamEndsWithEndOfStreamThenStaysEnded) {
  auto conn = Connect();
  Echo req = Text("m");
  req.set_count(3);
  auto stream = OpenServerStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/ServerStream", req);
  ASSERT_TRUE(stream.ok());
  Echo got;
  std::vector<std::string> texts;
  errors::Error err;
  while (!(err = stream->Recv(&got))) texts.push_back(got.text());
  EXPECT_EQ(err, errors::EndOfStream());
  EXPECT_EQ(texts, (std::vector<std::string>{"m-0", "m-1", "m-2"}));
  EXPECT_EQ(stream->Recv(&got), errors::EndOfStream());  // Finish ran once; asking again is fine
  EXPECT_TRUE(stream->Context().Done());                  // the stream's context ends with it
  // The finished stream answers this itself; WritesDone is not called on a call that has ended.
  EXPECT_TRUE(stream->CloseSend().ok());
}

TEST_F(StreamTest, FailedStreamReportsItsStatusToEveryLaterCall) {
  auto conn = Connect();
  // Code 14 is Unavailable, which the expected text below shows together with the message set
  // here.
  Echo req = Text("m", 14);
  req.set_fail_message("going away");
  auto stream = OpenServerStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/ServerStream", req);
  ASSERT_TRUE(stream.ok());
  Echo got;
  errors::Error err = stream->Recv(&got);
  EXPECT_EQ(err.Text(), "rpc error: code = Unavailable desc = going away");
  // The second read returns the stored error, not a new one, so it compares equal to the first.
  EXPECT_EQ(stream->Recv(&got), err);
  EXPECT_EQ(stream->Send(req), err);  // a write after the end never reaches the runtime
}

TEST_F(StreamTest, WritesAfterCloseAndSecondCloseAreRefused) {
  auto conn = Connect();
  auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_TRUE(stream.ok());
  ASSERT_TRUE(stream->Send(Text("a")).ok());
  ASSERT_TRUE(stream->CloseSend().ok());
  // A repeated close is harmless and succeeds, while a send after the close is a caller's mistake
  // and gets Internal.
  EXPECT_TRUE(stream->CloseSend().ok());
  errors::Error err = stream->Send(Text("b"));
  EXPECT_EQ(CodeOf(err), kInternal);
  EXPECT_EQ(DescriptionOf(err), "SendMsg called after CloseSend");
  Echo got;
  // The refused send did not damage the stream: the echo of "a" still arrives, followed by a
  // normal end.
  ASSERT_TRUE(stream->Recv(&got).ok());
  EXPECT_EQ(got.text(), "a");
  EXPECT_EQ(stream->Recv(&got), errors::EndOfStream());
}

TEST_F(StreamTest, ConcurrentSendsAreSerialised) {
  auto conn = Connect();
  auto stream = OpenClientStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/ClientStream");
  ASSERT_TRUE(stream.ok());
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&stream] {
      for (int i = 0; i < 50; ++i) EXPECT_TRUE(stream->Send(Text("x")).ok());
    });
  }
  // A close racing the senders is ordered after or before each write, never inside one.
  for (auto& s : senders) s.join();
  // Closing only after the joins puts all the sends before the close, so none may be refused.
  ASSERT_TRUE(stream->CloseSend().ok());
  Echo got;
  ASSERT_TRUE(stream->Recv(&got).ok());
  // Four threads send 50 messages of one "x" each, and the reply joins the texts: 4 * 50 = 200.
  // Counting makes the result independent of how the threads interleave.
  EXPECT_EQ(std::count(got.text().begin(), got.text().end(), 'x'), 200);
}

TEST_F(StreamTest, SendAndCloseRacingFromThreadsNeverAbort) {
  auto conn = Connect();
  // Repeated because each round can interleave the three threads differently.
  for (int round = 0; round < 20; ++round) {
    auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
    ASSERT_TRUE(stream.ok());
    std::thread sender([&] {
      // Results are ignored because a send that loses the race to the close rightly fails. What is
      // tested is that the process survives and the threads finish.
      for (int i = 0; i < 20; ++i) stream->Send(Text("x")).Ignore();
    });
    std::thread closer([&] {
      stream->CloseSend().Ignore();
      stream->CloseSend().Ignore();
    });
    std::thread reader([&] {
      Echo got;
      // Reading to the end makes Finish race the sends and closes as well, and takes in the echoes
      // as they come.
      while (!stream->Recv(&got)) {
      }
    });
    sender.join();
    closer.join();
    reader.join();
  }
}

// Polls `done` until it holds or a generous bound passes; returns whether
// it held. A fault then fails the test instead of hanging it.
template <class Pred>
bool WaitUntil(Pred done) {
  // A steady clock, so that setting the system time cannot shorten or stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST_F(StreamTest, CloseCancelsAPendingReceive) {
  // The handler writes nothing and stays until it is cancelled, so the client's receive has
  // nothing to return before the close. Its OK status must not hide the cancellation from the
  // client.
  service_.bidi = [](grpc::ServerContext* ctx, grpc::ServerReaderWriter<Echo, Echo>*) {
    (void)WaitUntil([ctx] { return ctx->IsCancelled(); });
    return grpc::Status::OK;
  };
  auto conn = Connect();
  auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_TRUE(stream.ok());
  // The close waits until the handler is running, so it cancels a call the server has really
  // begun.
  std::thread closer([&] {
    (void)WaitUntil([this] { return service_.bidi_calls > 0; });
    stream->Close();
  });
  Echo got;
  errors::Error err = stream->Recv(&got);
  closer.join();
  // The description is the text of the ended context, not the runtime's own wording for a
  // cancelled call.
  EXPECT_EQ(err.Text(), "rpc error: code = Canceled desc = context canceled");
}

TEST_F(StreamTest, DroppingTheLastHandleCancelsTheCall) {
  // Atomic because the handler sets it on a server thread while the test thread polls it. A
  // handler that times out stores false, and the last check fails.
  std::atomic<bool> cancelled{false};
  service_.bidi = [&cancelled](grpc::ServerContext* ctx, grpc::ServerReaderWriter<Echo, Echo>*) {
    cancelled = WaitUntil([ctx] { return ctx->IsCancelled(); });
    return grpc::Status::OK;
  };
  auto conn = Connect();
  {
    auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
    ASSERT_TRUE(stream.ok());
    // Waiting inside the scope makes sure the server has the call before the handle is dropped at
    // the closing brace.
    ASSERT_TRUE(WaitUntil([this] { return service_.bidi_calls > 0; }));
  }
  EXPECT_TRUE(WaitUntil([&cancelled] { return cancelled.load(); })) << "the server never saw the cancellation";
}

TEST_F(StreamTest, StreamContextCarriesThePeer) {
  auto conn = Connect();
  auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_TRUE(stream.ok());
  ASSERT_TRUE(stream->Send(Text("a")).ok());
  Echo got;
  ASSERT_TRUE(stream->Recv(&got).ok());
  auto peer = stream->Context().GetPeer();
  ASSERT_TRUE(peer);
  // The address comes without the scheme, "ipv4:" for example, that the runtime puts in front of
  // it.
  EXPECT_EQ(peer->address, server_->Address());
  // Empty because the fixture dials without TLS, so no "ssl" property is found.
  EXPECT_EQ(peer->auth_type, "");
}

TEST_F(StreamTest, ClosedConnectionRefusesStreams) {
  auto conn = Connect();
  ASSERT_TRUE(conn->Close().ok());
  auto stream = OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_FALSE(stream.ok());
  // The open itself fails, with the shared error value and not just one of equal text.
  EXPECT_EQ(stream.error(), ErrConnClosing());
}

// The values cover the edges of the printable range: a two-byte character escaped byte by byte,
// control characters, and 0x7F, one past the last byte kept. The "-bin" value holds a zero byte,
// hence its explicit length of 2.
TEST(SafeMetadata, ValuesAndKeys) {
  struct Case {
    std::string key, value, want;
  } cases[] = {
      {"id", "plain value-1.2", "plain value-1.2"},
      {"id", "user\xc3\xa9@host", "user%C3%A9@host"},
      {"id", "a\nb\tc\x7f", "a%0Ab%09c%7F"},
      {"id", "50%", "50%25"},
      {"data-bin", std::string("\x00\xff", 2), std::string("\x00\xff", 2)},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all of them share one assertion.
    SCOPED_TRACE(c.want);
    EXPECT_EQ(internal::SafeMetadataValue(c.key, c.value), c.want);
  }
  EXPECT_TRUE(internal::ValidMetadataKey("service-name"));
  EXPECT_TRUE(internal::ValidMetadataKey("a_b.c"));
  // Each refused key breaks a different rule: an upper-case letter, the reserved prefix, and no
  // characters at all.
  EXPECT_FALSE(internal::ValidMetadataKey("Upper"));
  EXPECT_FALSE(internal::ValidMetadataKey("grpc-timeout"));
  EXPECT_FALSE(internal::ValidMetadataKey(""));
}

}  // namespace
}  // namespace vyn::rpc
