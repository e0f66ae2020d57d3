// Dialling a network service through the process-wide pool, over TLS, with
// an optional fall-back to plaintext for servers that do not speak TLS. It
// lives with the pool, so that code which only checks identifiers (api)
// links no connection pool; its names keep the `api` namespace.
//
//   api::AllowInsecureFallback = settings.allow_insecure;   // root command
//   Result<std::shared_ptr<rpc::Conn>> conn = api::Dial("router.example.net:1901");
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "common/grpc/rpc/conn.h"
#include "utils/errors/result.h"

namespace vyn::api {

// Whether `Dial` may reconnect without TLS to a server that answers a TLS
// handshake in plaintext. Off unless the user allows it.
extern std::atomic<bool> AllowInsecureFallback;

// How long a caller that opens streams waits for their set-up.
inline constexpr std::chrono::milliseconds WaitForStreams{100};

// Dials `target` over TLS with the built-in roots through `pool::Global()`.
// With `AllowInsecureFallback` it waits for the TLS handshake (at most 20s);
// when the peer answered with bytes that are not a TLS record, it drops the
// target's pool entries, logs two warnings and returns a plaintext dial.
// Without it, the dial does not wait: connection failures show on the first
// call. Fails with the pool's dial error.
Result<std::shared_ptr<rpc::Conn>> Dial(const std::string& target);

}  // namespace vyn::api
