/*
 * Calls both interceptors directly, with lambdas standing for the rest of the chain, so no
 * connection is needed. The unary test sends a table of errors through `errors::FromGRPCError`;
 * the stream test pairs an opening error with a stub stream, to tell apart the errors that are
 * converted from those that are not.
 */
#include "common/grpc/rpcerror/rpcerror.h"

#include <gtest/gtest.h>

namespace vyn::rpcerror {
namespace {

class NoStream : public rpc::ClientStream {
 public:
  errors::Error SendMsg(const rpc::OutMessage&) override { return errors::NewStatusError(14, "send"); }
  errors::Error RecvMsg(rpc::InMessage*) override { return errors::NewStatusError(14, "recv"); }
  errors::Error CloseSend() override { return errors::Error(); }
  vynctx::Context Context() const override { return vynctx::Background(); }
};

TEST(RPCError, UnaryResultIsConverted) {
  rpc::UnaryInterceptor ic = UnaryClientInterceptor(errors::FromGRPCError);
  struct Case {
    errors::Error in;
    std::string type, text;
  } cases[] = {
      {errors::Error(), "unknown", ""},
      {errors::NewStatusError(5, "Device not found"), "not found", "Device not found"},
      {errors::NewStatusError(14, "down"), "unavailable", "unavailable: down"},
      {errors::NewErrPermissionDenied("no"), "permission denied", "permission denied: no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    errors::Error got = ic(vynctx::Background(), rpc::UnaryCall{},
                           [&](const vynctx::Context&, const rpc::UnaryCall&) { return c.in; });
    EXPECT_EQ(got.Text(), c.text);
    // Success has no error to classify, so the "unknown" of the first case is not compared; only
    // its empty text is.
    if (c.in) {
      EXPECT_EQ(errors::GetErrType(got), c.type);
    }
  }
}

TEST(RPCError, OnlyTheOpeningErrorOfAStreamIsConverted) {
  rpc::StreamInterceptor ic = StreamClientInterceptor(errors::FromGRPCError);
  auto stream = std::make_shared<NoStream>();
  rpc::Opened opened = ic(vynctx::Background(), rpc::StreamCall{}, [&](const vynctx::Context&, const rpc::StreamCall&) {
    // Returning a stream together with an error lets one call show both effects: the error comes
    // back converted, the stream as the same pointer.
    return rpc::Opened{stream, errors::NewStatusError(7, "denied")};
  });
  EXPECT_EQ(opened.stream, stream);
  EXPECT_EQ(errors::GetErrType(opened.err), "permission denied");
  // Errors of the open stream stay as the stream gave them.
  EXPECT_TRUE(opened.stream->RecvMsg(nullptr).As<errors::StatusError>());
}

}  // namespace
}  // namespace vyn::rpcerror
