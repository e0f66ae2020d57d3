// The standard gRPC health check of a whole server ("/grpc.health.v1.Health/Check"
// with the empty service name), made through the connection's unary chain.
//
//   Result<bool> serving = health::Check(*conn);
#pragma once

#include "common/grpc/rpc/conn.h"
#include "utils/errors/result.h"

namespace vyn::health {

// True exactly when the server reports SERVING; false for NOT_SERVING and
// UNKNOWN. A failed call returns its error (with the pool's options, an
// error kind). No deadline of its own: `ctx` bounds it.
Result<bool> Check(rpc::Conn& conn, const vynctx::Context& ctx = vynctx::Background());

}  // namespace vyn::health
