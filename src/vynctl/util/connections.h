// How a command reaches the network's servers: the Discovery server, and
// through it the configured Handler or Router. A step that fails ends the
// run with a fatal line on the command's logger, so a function here that
// returns has succeeded. The caller owns the returned connection and
// closes it.
//
//   auto [conn, discovery] = util::GetDiscovery(ctx);
//   ...
//   conn->Close();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "api/discovery/client.h"
#include "api/discovery/discovery.h"
#include "api/router/routerclient/routerclient.h"
#include "api/router/status.h"
#include "common/grpc/rpc/conn.h"
#include "common/log/log.h"

namespace vyn::util {

using ConnPtr = std::shared_ptr<rpc::Conn>;

// Adds the certificates of "<data dir>/ca.cert" to the pool's roots (a
// missing file is skipped; a file without certificates warns), dials the
// setting "discovery-address" and returns the connection with a client on
// it. Ends the run with "Could not connect to Discovery server".
std::pair<ConnPtr, std::unique_ptr<discovery::DiscoveryClient>> GetDiscovery(const log::Logger& logger);

// Asks the Discovery server for the component `id` of `service_name` and
// dials its first announced address through the process-wide pool. Ends
// the run with `not_found` or `no_dial` and the error attached. The
// Discovery connection is closed before returning unless `discovery_conn`
// is given, which then receives it for the caller to close. `before_dial`
// runs once the component was found, before it is dialled.
ConnPtr DialAnnounced(const log::Logger& logger, const std::string& service_name, const std::string& id,
                      const std::string& not_found, const std::string& no_dial,
                      ConnPtr* discovery_conn = nullptr, const std::function<void()>& before_dial = {});

// Finds the Router of the setting "router-id" through the Discovery server
// and dials it; returns the connection and a RouterManager client on it.
// Ends the run with "Could not get Router from Discovery" or "Could not
// connect to Router".
std::pair<ConnPtr, std::unique_ptr<router::RouterManagerClient>> GetRouterManager(const log::Logger& logger);

// As GetRouterManager, but returns a router stream client that holds the
// connection as its one server, named by the setting "router-id".
std::pair<ConnPtr, std::unique_ptr<routerclient::Client>> GetRouter(const log::Logger& logger);

// Ends the run with the fatal line `message`, the error attached as the
// field "error": the same as `log::Fatal` (common/log/log.h), which new code
// calls directly. Never returns.
[[noreturn]] void FatalWith(const log::Logger& logger, const std::string& message, const errors::Error& err);

}  // namespace vyn::util
