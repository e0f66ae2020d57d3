// Interceptors that hand the caller the tool's error kinds instead of raw
// gRPC statuses. The pool installs them with `errors::FromGRPCError`.
//
// Only what the chain returns is converted: the result of a unary call, and
// the error of opening a stream. Sends and receives on an open stream return
// the stream's own errors.
#pragma once

#include <functional>

#include "common/grpc/rpc/interceptor.h"

namespace vyn::rpcerror {

// Must map no error to no error.
using ConvertFunc = std::function<errors::Error(const errors::Error&)>;

// Performs the call and returns `convert` of its result (also on success).
rpc::UnaryInterceptor UnaryClientInterceptor(ConvertFunc convert);
// Opens the stream and returns it with `convert` of the opening error.
rpc::StreamInterceptor StreamClientInterceptor(ConvertFunc convert);

}  // namespace vyn::rpcerror
