/*
 * Opens the connections commands need: to Discovery, and through it to a Handler or Router.
 * DialAnnounced is the common path: connect to Discovery, look up the announcement, let the caller
 * act, then dial the component. GetHandlerManager, GetRouterManager and GetRouter wrap the
 * connection in a client and return both, so that the caller can hand the connection to CloseConn.
 * Failures to connect end the run through log::Fatal, and the code after it relies on it not
 * returning.
 */
#include "vynctl/util/connections.h"

#include <cstdlib>

#include "api/pool/dial.h"
#include "api/pool/pool.h"
#include "utils/files/read_file.h"
#include "vynctl/util/paths.h"
#include "vynctl/util/session.h"
#include "vynctl/util/settings.h"

namespace vyn::util {

namespace {

// Extra roots for servers signed by a private authority; they stay in the
// pool for every later TLS dial of the run.
void AddRootsFromDataDir(const log::Logger& logger) {
  const std::string path = DataDirInUse() + "/ca.cert";
  Result<std::string> text = files::ReadFile(path);
  // The file is optional, so failing to read it is not reported.
  if (!text.ok()) return;
  if (!pool::RootCAs()->AppendCertsFromPEM(*text)) {
    logger->Warnf("Could not add root certificates from %s", path);
  }
}

}  // namespace

std::pair<ConnPtr, std::unique_ptr<discovery::DiscoveryClient>> GetDiscovery(const log::Logger& logger) {
  // Before the dial, which may need these roots to verify the Discovery server.
  AddRootsFromDataDir(logger);
  Result<ConnPtr> conn = api::Dial(GetString(setting::kDiscoveryAddress));
  if (!conn.ok()) log::Fatal(logger, "Could not connect to Discovery server", conn.error());
  ConnPtr c = *conn;
  return {c, discovery::NewDiscoveryClient(c)};
}

// `before_dial` runs once the announcement is known and before its address is dialled. With a
// `discovery_conn` the caller takes over the open Discovery connection and has to close it; with
// null it is closed here.
ConnPtr DialAnnounced(const log::Logger& logger, const std::string& service_name, const std::string& id,
                      const std::string& not_found, const std::string& no_dial,
                      ConnPtr* discovery_conn, const BeforeDial& before_dial) {
  auto [disco_conn, disco] = GetDiscovery(logger);
  discovery::GetRequest req;
  req.ServiceName = service_name;
  req.ID = id;
  Result<discovery::Announcement> a = disco->Get(GetContext(logger), req);
  if (!a.ok()) {
    // Closed first, because log::Fatal ends the run.
    CloseConn(disco_conn);
    log::Fatal(logger, not_found, errors::FromGRPCError(a.error()));
  }
  before_dial(*a);
  // Closed before the dial: a component served at the Discovery server's
  // own address must not be handed the connection closed here.
  if (discovery_conn) {
    *discovery_conn = disco_conn;
  } else {
    CloseConn(disco_conn);
  }
  Result<ConnPtr> conn = a->Dial();
  if (!conn.ok()) log::Fatal(logger, no_dial, errors::FromGRPCError(conn.error()));
  return *conn;
}

std::pair<ConnPtr, std::unique_ptr<handlerclient::ManagerClient>> GetHandlerManager(const log::Logger& logger,
                                                                                     const std::string& app_id) {
  const std::string handler_id = GetString(setting::kHandlerID);
  logger->WithField("Handler", handler_id)->Info("Discovering Handler...");
  std::string token;
  ConnPtr conn = DialAnnounced(logger, "handler", handler_id, "Could not find Handler", "Could not connect to Handler",
                               nullptr, [&](const discovery::Announcement& handler) {
                                 // The token is fetched only once the Handler is found, so an
                                 // unknown handler ID fails without asking for one.
                                 token = TokenForScope(logger, "apps:" + app_id);
                                 logger->WithField("Handler", handler.NetAddress)->Info("Connecting with Handler...");
                               });
  Result<std::unique_ptr<handlerclient::ManagerClient>> manager = handlerclient::NewManagerClient(conn, token);
  if (!manager.ok()) {
    CloseConn(conn);
    log::Fatal(logger, "Could not create Handler Manager", manager.error());
  }
  return {conn, std::move(*manager)};
}

// Null is ignored. The pool lets go of the connection first; the direct Close then covers one the
// pool did not hold.
void CloseConn(const ConnPtr& conn) {
  if (!conn) return;
  pool::Global().CloseConn(conn);
  conn->Close().Ignore();  // closed already when the pool held it: harmless
}

namespace {

// The Router of the setting "router-id", found and dialled.
ConnPtr DialRouter(const log::Logger& logger) {
  logger->Info("Discovering Router...");
  ConnPtr conn = DialAnnounced(logger, "router", GetString(setting::kRouterID), "Could not get Router from Discovery",
                               "Could not connect to Router", nullptr, [&] { logger->Info("Connecting with Router..."); });
  logger->Info("Connected to Router");
  return conn;
}

}  // namespace

std::pair<ConnPtr, std::unique_ptr<router::RouterManagerClient>> GetRouterManager(const log::Logger& logger) {
  ConnPtr conn = DialRouter(logger);
  return {conn, router::NewRouterManagerClient(conn)};
}

std::pair<ConnPtr, std::unique_ptr<routerclient::Client>> GetRouter(const log::Logger& logger) {
  ConnPtr conn = DialRouter(logger);
  auto client = std::make_unique<routerclient::Client>(routerclient::DefaultClientConfig());
  // The connection is filed under the configured router ID, the same one used for the lookup.
  client->AddServer(GetString(setting::kRouterID), conn);
  return {conn, std::move(client)};
}

}  // namespace vyn::util
