// What a dial sets up in the gRPC runtime itself: the runtime's lifetime
// and the TLS credentials of a dial. Internal to the call layer.
#pragma once

#include <grpcpp/security/credentials.h>

#include <memory>

#include "common/grpc/rpc/conn.h"
#include "utils/errors/result.h"

namespace vyn::rpc::internal {

// Starts the runtime once for the rest of the process, with one event
// engine that every channel shares, made when the runtime first hands it
// work. Thread-safe; later calls do nothing.
void StartRuntime();

// Whether the shared event engine has been made yet.
bool EventEngineMade();

// TLS credentials that trust exactly the roots of `tls` and check the name
// the runtime checks (the host of the target, or the configured server
// name). Fails with "tls: no root certificates to trust" for an empty pool.
Result<std::shared_ptr<grpc::ChannelCredentials>> TLSCredentials(const TLSConfig& tls);

}  // namespace vyn::rpc::internal
