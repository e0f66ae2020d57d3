// The router stream client: the tool acting as a gateway towards one or
// more Routers. A `Client` holds named router connections; for one gateway,
// `NewGatewayStreams` opens on every router the Uplink and GatewayStatus
// streams (and Subscribe when downlinks are wanted) under the gateway's ID
// and token, fans every uplink and status report out to all routers through
// per-router queues that never block the caller, and merges the downlinks
// of all routers into one queue.
//
//   Client client(DefaultClientConfig());
//   client.AddServer("router-id", conn);
//   std::unique_ptr<GenericStream> gw = client.NewGatewayStreams("gw-id", token, true);
//   gw->Uplink(message);
//   auto down = gw->Downlink();                    // Result<std::shared_ptr<DownlinkQueue>>
//   Received<router::DownlinkMessage> r = (*down)->Receive(std::chrono::seconds(2));
//   gw->Close();  client.Close();
//
// Streams are never restarted here; that is left to the connection's stream
// interceptors. Every background task of a gateway belongs to its
// `GenericStream`: destroying it ends the gateway's context and joins them
// all (each wait of theirs ends with that context), so no task outlives what
// it touches.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "api/gateway/gateway.h"
#include "api/router/router.h"
#include "api/router/routerclient/queue.h"
#include "common/grpc/rpc/conn.h"
#include "common/log/log.h"
#include "utils/errors/result.h"

namespace vyn::routerclient {

struct ClientConfig {
  // The context the client's own context derives from; only its
  // cancellation is used.
  vynctx::Context background_context;
  // The capacity, in messages, of every queue the client makes.
  std::ptrdiff_t buffer_size = 10;
};

// The background context and queues of 10 messages.
ClientConfig DefaultClientConfig();

// "Downlink stream not active" (compare by identity).
const errors::Error& ErrDownlinkInactive();

using DownlinkQueue = Queue<router::DownlinkMessage>;

// One gateway's streams to every router of the client.
class GenericStream {
 public:
  virtual ~GenericStream() = default;
  // Ends the gateway's context and returns at once; the tasks wind down on
  // their own (the destructor waits for them).
  virtual void Close() = 0;
  // The merged downlink queue, closed once no router can deliver any more;
  // `ErrDownlinkInactive()` when downlinks were not wanted.
  virtual Result<std::shared_ptr<DownlinkQueue>> Downlink() = 0;
  // Offers the report to every router's status queue without blocking; a
  // full queue drops it with Warn "GatewayStatus buffer full".
  virtual void Status(gateway::Status status) = 0;
  // Offers the message to every router's uplink queue without blocking; a
  // full queue drops it with Warn "UplinkMessage buffer full".
  virtual void Uplink(router::UplinkMessage message) = 0;
};

class Client {
 public:
  // A client with the default logger, a context derived from
  // `config.background_context`, and no routers.
  explicit Client(ClientConfig config);
  // Ends the client context (and every gateway context made from it).
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Adds a router under `name` (the tool uses the router's ID); the
  // connection may be absent, and then that router gets no streams. Not to
  // be called while `NewGatewayStreams` or `Close` runs.
  void AddServer(std::string name, std::shared_ptr<rpc::Conn> conn);

  // Opens one gateway's streams on every router added so far and returns
  // after each router's worker has tried to open them, or after
  // `api::WaitForStreams`, whichever comes first. Never fails: a router's
  // failures are logged and it is served as far as its streams allow. An
  // empty token is sent as an empty "token" value.
  std::unique_ptr<GenericStream> NewGatewayStreams(const std::string& gateway_id, const std::string& token,
                                                   bool downlink);

  // Ends the client context, then closes every router's connection. Does
  // not wait for any task.
  void Close();

 private:
  struct ServerConn {
    log::Logger log;  // the client's logger with "Router"
    std::string name;
    std::shared_ptr<rpc::Conn> conn;  // may be absent
  };

  log::Logger log_;
  vynctx::Context ctx_;
  vynctx::CancelFunc cancel_;
  ClientConfig config_;
  std::vector<ServerConn> server_conns_;
};

// The report of a stream's end on the router's logger, "%s" being the
// stream's name: no error "%s stream closed"; the end-of-stream marker "%s
// stream ended"; cancellation "%s stream canceled"; a deadline "%s stream
// deadline exceeded"; a closing connection "%s stream connection closed";
// all at Debug with the error attached (but the first); anything else Warn
// "%s stream closed unexpectedly".
void LogStreamEnd(const log::Logger& log, const std::string& stream, const errors::Error& err);

}  // namespace vyn::routerclient
