// The innermost end of the chains: unary calls and streams on the gRPC
// runtime itself, each attempt with a fresh grpc::ClientContext.
//
// The runtime aborts the process on misuse (a metadata value with bytes it
// does not allow, a write after the send side was closed, a second close,
// `Finish` twice, two writes at once); the code here keeps it from seeing any
// of that.
#pragma once

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include <string>

#include "common/grpc/rpc/interceptor.h"

namespace vyn::rpc::internal {

// A metadata value the runtime accepts: values of "-bin" keys go as they are;
// other values keep the printable ASCII bytes 0x20..0x7E except '%', and every
// other byte is written as '%' and two upper-case hex digits (the encoding
// gRPC itself uses for status messages).
std::string SafeMetadataValue(const std::string& key, const std::string& value);

// True for a key of the characters [0-9a-z-_.] that does not start with
// "grpc-", the keys the runtime accepts from callers.
bool ValidMetadataKey(const std::string& key);

// Fills a fresh client context from the call context: metadata (made safe),
// deadline, wait-for-ready. Fails with Internal for an invalid key.
errors::Error PrepareClientContext(const vynctx::Context& ctx, const CallOptions& options,
                                   grpc::ClientContext* cc);

// A runtime status as an error value; a cancelled or expired call whose
// context has ended reports the context's text, as the caller caused it.
errors::Error FromStatus(const grpc::Status& status, const vynctx::Context& ctx);

// The status error of an ended context (Canceled or DeadlineExceeded).
errors::Error FromContextError(const errors::Error& err);

errors::Error TransportInvoke(const vynctx::Context& ctx, const UnaryCall& call);
Opened TransportNewStream(const vynctx::Context& ctx, const StreamCall& call);

}  // namespace vyn::rpc::internal
