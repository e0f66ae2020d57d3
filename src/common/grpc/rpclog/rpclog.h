// Interceptors that log every call at Debug level: the method, the caller's
// identity and paging from the metadata, how the call went and how long it
// took. Tokens and keys are never logged, only that one was sent
// ("auth-type").
//
//   DEBUG rpc-client: call done    duration=1.2ms id=vynctl method=/discovery.Discovery/Get
#pragma once

#include "common/grpc/rpc/interceptor.h"
#include "common/log/log.h"

namespace vyn::rpclog {

// The metadata keys copied into log fields, in order.
inline constexpr const char* MDLogFields[] = {"id", "service-name", "service-version", "limit", "offset"};

// The log fields of a call: "caller-ip" and "auth-type" from the context's
// peer, the values of `MDLogFields` (several joined with ","), and
// "auth-type" "key" / "token" when such a value is sent. Empty values give
// no field.
log::Fields FieldsFromOutgoingContext(const vynctx::Context& ctx);

// With no logger, each call logs through the default logger of the moment.
rpc::UnaryInterceptor UnaryClientInterceptor(log::Logger logger = nullptr);
// Logs the opening of every stream, and its end when its context ends.
rpc::StreamInterceptor StreamClientInterceptor(log::Logger logger = nullptr);

}  // namespace vyn::rpclog
