// The streams of one gateway (the implementation behind `GenericStream`):
// its context, the per-router queue tables under one reader-writer lock, the
// merged downlink queue, and the per-router workers that open the streams
// and send what the queues hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/router/routerclient/routerclient.h"

namespace vyn::routerclient {

// One router as a gateway sees it.
struct RouterTarget {
  std::string name;
  std::shared_ptr<rpc::Conn> conn;  // may be absent
};

// Starts the gateway's workers, one per router in order, and waits at most
// `api::WaitForStreams` for all of them to have tried to open their
// streams. `log` carries "GatewayID"; `parent` is the client context.
std::unique_ptr<GenericStream> StartGatewayStreams(log::Logger log, const vynctx::Context& parent,
                                                   const std::string& gateway_id, const std::string& token,
                                                   bool downlink, std::ptrdiff_t buffer_size,
                                                   std::vector<RouterTarget> routers);

}  // namespace vyn::routerclient
