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

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "api/discovery/client.h"
#include "api/discovery/discovery.h"
#include "api/handler/handlerclient/handlerclient.h"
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

// What runs once the component was found, before it is dialled: it sees
// the announcement (to log its address, or to fetch a token first). A
// step that needs no announcement may be given without that argument.
class BeforeDial {
 public:
  BeforeDial() = default;
  template <class F>
    requires std::invocable<F&, const discovery::Announcement&>
  BeforeDial(F step) : step_(std::move(step)) {}
  template <class F>
    requires(std::invocable<F&> && !std::invocable<F&, const discovery::Announcement&>)
  BeforeDial(F step) : step_([step = std::move(step)](const discovery::Announcement&) mutable { step(); }) {}

  void operator()(const discovery::Announcement& announcement) const {
    if (step_) step_(announcement);
  }

 private:
  std::function<void(const discovery::Announcement&)> step_;
};

// Asks the Discovery server for the component `id` of `service_name` and
// dials its first announced address through the process-wide pool. Ends
// the run with `not_found` or `no_dial` and the error attached. The
// Discovery connection is closed (and dropped from the pool, so that a
// component at the same address gets a connection of its own) before the
// component is dialled, unless `discovery_conn` is given, which then
// receives it for the caller to close. `before_dial` runs once the
// component was found, before it is dialled.
ConnPtr DialAnnounced(const log::Logger& logger, const std::string& service_name, const std::string& id,
                      const std::string& not_found, const std::string& no_dial,
                      ConnPtr* discovery_conn = nullptr, const BeforeDial& before_dial = {});

// Finds the Handler of the setting "handler-id" through the Discovery
// server, narrows the user's token to the scope "apps:<app_id>" and dials
// the Handler as announced; returns the connection and a manager client
// on it holding the scoped token. Logs "Discovering Handler..." and
// "Connecting with Handler..." (field "Handler": the ID, then the
// announced address). Ends the run with "Could not find Handler", the
// token's own fatal lines, "Could not connect to Handler" or "Could not
// create Handler Manager".
std::pair<ConnPtr, std::unique_ptr<handlerclient::ManagerClient>> GetHandlerManager(const log::Logger& logger,
                                                                                     const std::string& app_id);

// Closes a connection of the pool and drops its entry, so a later dial of
// the target dials anew. Harmless on a connection closed before, by its own
// Close or by this, and on null.
void CloseConn(const ConnPtr& conn);

// Finds the Router of the setting "router-id" through the Discovery server
// and dials it; returns the connection and a RouterManager client on it.
// Ends the run with "Could not get Router from Discovery" or "Could not
// connect to Router".
std::pair<ConnPtr, std::unique_ptr<router::RouterManagerClient>> GetRouterManager(const log::Logger& logger);

// As GetRouterManager, but returns a router stream client that holds the
// connection as its one server, named by the setting "router-id".
std::pair<ConnPtr, std::unique_ptr<routerclient::Client>> GetRouter(const log::Logger& logger);

}  // namespace vyn::util
