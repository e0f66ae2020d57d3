/*
 * Each factory returns a lambda that keeps its own copy of `convert`, runs the next step of the
 * chain first and converts afterwards; an opened stream is passed through beside its converted
 * error.
 */
#include "common/grpc/rpcerror/rpcerror.h"

namespace vyn::rpcerror {

rpc::UnaryInterceptor UnaryClientInterceptor(ConvertFunc convert) {
  return [convert](const vynctx::Context& ctx, const rpc::UnaryCall& call, const rpc::UnaryInvoker& next) {
    return convert(next(ctx, call));
  };
}

rpc::StreamInterceptor StreamClientInterceptor(ConvertFunc convert) {
  return [convert](const vynctx::Context& ctx, const rpc::StreamCall& call, const rpc::Streamer& next) {
    rpc::Opened opened = next(ctx, call);
    opened.err = convert(opened.err);
    return opened;
  };
}

}  // namespace vyn::rpcerror
