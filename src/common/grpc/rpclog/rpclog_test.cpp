/*
 * Checks the fields taken from a context and the lines that both interceptors write, using a
 * recording logger in place of real output. The unary tests and the opening failures feed results
 * in through lambdas. The last test dials a test server instead, because the "stream done" line
 * depends on a real stream ending its own context. Entries are compared by position, so the order
 * of the calls in a test matters.
 */
#include "common/grpc/rpclog/rpclog.h"

#include <gtest/gtest.h>

#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"
#include "common/grpc/vynctx/vynctx.h"

namespace vyn::rpclog {
namespace {

using grpctest::Recorder;
using vynctx::Background;

// Renders the field values to text so that a whole set of fields can be compared with a plain map,
// which also catches fields that should not be there.
std::map<std::string, std::string> Rendered(const log::Fields& fields) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : fields) out[k] = format::Render(v);
  return out;
}

TEST(Fields, CollectedFromPeerAndMetadata) {
  using M = std::map<std::string, std::string>;
  // The inner call adds "a" first and the outer one puts "b" in front of it, hence "b,a" in the
  // table.
  vynctx::Context with_ids = vynctx::OutgoingContextWithID(vynctx::OutgoingContextWithID(Background(), "a"), "b");
  struct Case {
    std::string name;
    vynctx::Context ctx;
    M want;
  } cases[] = {
      {"nothing", Background(), {}},
      {"ids joined newest first", with_ids, {{"id", "b,a"}}},
      {"token logged as its type only", vynctx::OutgoingContextWithToken(Background(), "secret"),
       {{"auth-type", "token"}}},
      {"empty token gives nothing", vynctx::OutgoingContextWithToken(Background(), ""), {}},
      {"key", Background().WithOutgoingMetadata({{"key", {"k"}}}), {{"auth-type", "key"}}},
      {"peer first, then token",
       vynctx::OutgoingContextWithToken(Background(), "t").WithPeer({"10.1.1.1:99", "tls"}),
       {{"auth-type", "tls,token"}, {"caller-ip", "10.1.1.1:99"}}},
      {"empty only value gives no field",
       vynctx::OutgoingContextWithServiceInfo(Background(), "vynctl", "", ""), {{"service-name", "vynctl"}}},
      {"paging", vynctx::OutgoingContextWithLimitAndOffset(Background(), 5, 20), {{"limit", "5"}, {"offset", "20"}}},
      {"other keys ignored", Background().WithOutgoingMetadata({{"net-address", {"x"}}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rendered(FieldsFromOutgoingContext(c.ctx)), c.want);
  }
}

TEST(UnaryLogging, OneDebugLinePerCall) {
  auto rec = grpctest::NewRecordingLogger();
  rpc::UnaryInterceptor ic = UnaryClientInterceptor(rec.logger);
  rpc::UnaryCall call;
  call.method = "/discovery.Discovery/Get";
  vynctx::Context ctx = vynctx::OutgoingContextWithToken(vynctx::OutgoingContextWithID(Background(), "me"), "tok");

  errors::Error failure = errors::NewStatusError(14, "down");
  // Comparing with `failure` itself shows that logging an error does not alter what the caller
  // gets.
  EXPECT_EQ(ic(ctx, call, [&](const vynctx::Context&, const rpc::UnaryCall&) { return failure; }), failure);
  EXPECT_TRUE(ic(ctx, call, [](const vynctx::Context&, const rpc::UnaryCall&) { return errors::Error(); }).ok());

  auto entries = rec.recorder->Entries();
  // One entry for each of the two calls: index 0 is the failed call, index 1 the successful one.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, log::Level::Debug);
  EXPECT_EQ(entries[0].message, "rpc-client: call failed");
  EXPECT_EQ(Recorder::Field(entries[0], "error"), "rpc error: code = Unavailable desc = down");
  EXPECT_EQ(Recorder::Field(entries[0], "method"), "/discovery.Discovery/Get");
  EXPECT_NE(Recorder::Field(entries[0], "duration"), "<absent>");
  EXPECT_EQ(Recorder::Field(entries[0], "id"), "me");
  EXPECT_EQ(Recorder::Field(entries[0], "auth-type"), "token");
  // The value "tok" must not appear under its own key; the "auth-type" field above is the only
  // trace of it.
  EXPECT_EQ(Recorder::Field(entries[0], "token"), "<absent>");
  EXPECT_EQ(entries[1].message, "rpc-client: call done");
  EXPECT_EQ(Recorder::Field(entries[1], "error"), "<absent>");
}

TEST(UnaryLogging, WithoutLoggerUsesTheDefaultLoggerOfTheMoment) {
  // Made before the recorder becomes the default logger, so the line can reach the recorder only
  // if the default is looked up during the call.
  rpc::UnaryInterceptor ic = UnaryClientInterceptor();
  auto rec = grpctest::NewRecordingLogger();
  log::Set(rec.logger);
  ic(Background(), rpc::UnaryCall{}, [](const vynctx::Context&, const rpc::UnaryCall&) { return errors::Error(); })
      .Ignore();
  // The default logger is shared by the tests of this process, so the recorder must not stay
  // installed after this one.
  log::Set(nullptr);
  EXPECT_EQ(rec.recorder->Messages(), std::vector<std::string>{"rpc-client: call done"});
}

TEST(StreamLogging, OpeningFailures) {
  auto rec = grpctest::NewRecordingLogger();
  rpc::StreamInterceptor ic = StreamClientInterceptor(rec.logger);
  // The first two errors cover the two ways a cancellation is recognised, the context's own error
  // and status code 1. Code 7 takes the ordinary failure path.
  for (errors::Error err : {vynctx::Canceled(), errors::NewStatusError(1, "Cancelled"), errors::NewStatusError(7, "no")}) {
    rpc::Opened o = ic(Background(), rpc::StreamCall{}, [&](const vynctx::Context&, const rpc::StreamCall&) {
      // The null stream also shows that the interceptor does not touch the stream when opening
      // fails.
      return rpc::Opened{nullptr, err};
    });
    EXPECT_EQ(o.err, err);
  }
  auto entries = rec.recorder->Entries();
  // Three attempts log two lines each, "stream starting" and then the outcome, so the outcomes sit
  // at indexes 1, 3 and 5.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].message, "rpc-client: stream canceled");
  EXPECT_EQ(Recorder::Field(entries[1], "error"), "<absent>");
  EXPECT_EQ(entries[3].message, "rpc-client: stream canceled");
  EXPECT_EQ(entries[5].message, "rpc-client: stream failed");
  EXPECT_EQ(Recorder::Field(entries[5], "error"), "rpc error: code = PermissionDenied desc = no");
}

TEST(StreamLogging, StreamDoneIsLoggedWhenTheStreamEnds) {
  // Declared before the server that holds its address, so it is destroyed after it.
  grpctest::TesterService service;
  grpctest::TestServer server({&service});
  auto rec = grpctest::NewRecordingLogger();
  auto conn = rpc::Dial(Background(), server.Address(),
                        {rpc::WithInsecure(), rpc::WithChainStreamInterceptor({StreamClientInterceptor(rec.logger)})});
  ASSERT_TRUE(conn.ok());
  grpctest::Echo req, got;
  req.set_count(1);
  auto stream = rpc::OpenServerStream<grpctest::Echo, grpctest::Echo>(**conn, Background(),
                                                                       "/vyntest.Tester/ServerStream", req);
  ASSERT_TRUE(stream.ok());
  // A successful opening adds no line of its own; the next one comes when the stream ends.
  EXPECT_EQ(rec.recorder->Messages(), std::vector<std::string>{"rpc-client: stream starting"});
  ASSERT_TRUE(stream->Recv(&got).ok());
  // The "done" line is looked up right after this read, without waiting, so the stream's context
  // has to be cancelled before `Recv` returns the end of the stream.
  EXPECT_EQ(stream->Recv(&got), errors::EndOfStream());
  auto done = rec.recorder->WithMessage("rpc-client: stream done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(Recorder::Field(done[0], "method"), "/vyntest.Tester/ServerStream");
  // The callback logs the error that its context ended with, so even a stream that was read to its
  // regular end shows "context canceled" here.
  EXPECT_EQ(Recorder::Field(done[0], "error"), "context canceled");
}

}  // namespace
}  // namespace vyn::rpclog
