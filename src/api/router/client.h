// The client of the Router's service `Router`, through which a gateway
// streams its status reports and uplinks to a Router and receives the
// downlinks the Router schedules for it.
//
//   std::unique_ptr<RouterClient> c = NewRouterClient(conn);
//   Result<std::shared_ptr<Router_UplinkClient>> up = c->Uplink(ctx);
//   (*up)->Send(message);
//   Result<std::shared_ptr<Router_SubscribeClient>> down = c->Subscribe(ctx, SubscribeRequest());
//   Result<DownlinkMessage> next = (*down)->Recv();   // EndOfStream() at the end
//
// Calls add nothing: the caller's context (with its outgoing metadata) and
// options pass unchanged, and every failure is the one the connection's
// chain returns. A stream lives until its call context ends, the Router ends
// it, or the last handle on it is dropped.
#pragma once

#include <memory>

#include "api/empty.h"
#include "api/gateway/gateway.h"
#include "api/router/router.h"
#include "common/grpc/rpc/conn.h"
#include "common/grpc/rpc/interceptor.h"
#include "utils/errors/result.h"

namespace vyn::router {

// The operations every stream of the service offers, those of the
// underlying stream unchanged.
class RouterStream {
 public:
  virtual ~RouterStream() = default;
  // Closes the sending side; harmless when already closed.
  virtual errors::Error CloseSend() = 0;
  // The stream's context: it ends when the stream has ended.
  virtual vynctx::Context Context() const = 0;
  // The Router's header metadata; waits for it (or the end of the stream)
  // the first time and keeps it. Safe before, after or between receives.
  virtual Result<vynctx::Metadata> Header() = 0;
  // The Router's trailer metadata: empty until a receive has seen the end of
  // the stream. Never waits; safe at any time.
  virtual vynctx::Metadata Trailer() const = 0;
  // Sends or receives one message of any type (the typed `Send` and `Recv`
  // go through these); the stream's error unchanged.
  virtual errors::Error SendMsg(const rpc::OutMessage& message) = 0;
  virtual errors::Error RecvMsg(rpc::InMessage* message) = 0;
};

// The client side of rpc GatewayStatus: a stream of gateway reports, one
// `Empty` reply.
class Router_GatewayStatusClient : public RouterStream {
 public:
  // Sends one report; the stream's error unchanged.
  virtual errors::Error Send(const gateway::Status& status) = 0;
  using RouterStream::RecvMsg;
  // Receives the reply into `reply`; blocks until the stream ends.
  virtual errors::Error RecvMsg(api::Empty* reply) = 0;
  // Closes the sending side, then receives the reply and the end of the
  // stream (so the trailer is known); the first failure is returned.
  virtual Result<api::Empty> CloseAndRecv() = 0;
};

// The client side of rpc Uplink: a stream of uplinks, one `Empty` reply.
class Router_UplinkClient : public RouterStream {
 public:
  virtual errors::Error Send(const UplinkMessage& message) = 0;
  using RouterStream::RecvMsg;
  virtual errors::Error RecvMsg(api::Empty* reply) = 0;
  virtual Result<api::Empty> CloseAndRecv() = 0;
};

// The client side of rpc Subscribe: the Router's stream of downlinks.
class Router_SubscribeClient : public RouterStream {
 public:
  // The next downlink; `errors::EndOfStream()` once the Router ended the
  // stream, else the stream's error.
  virtual Result<DownlinkMessage> Recv() = 0;
};

class RouterClient {
 public:
  virtual ~RouterClient() = default;
  // Opens "/router.Router/GatewayStatus"; fails with the chain's error.
  virtual Result<std::shared_ptr<Router_GatewayStatusClient>> GatewayStatus(const vynctx::Context& ctx,
                                                                           rpc::CallOptions options = {}) = 0;
  // Opens "/router.Router/Uplink"; fails with the chain's error.
  virtual Result<std::shared_ptr<Router_UplinkClient>> Uplink(const vynctx::Context& ctx,
                                                             rpc::CallOptions options = {}) = 0;
  // Opens "/router.Router/Subscribe", sends the request and closes the
  // sending side; the first failure of the three is returned, with no
  // stream (a stream already opened then ends at once).
  virtual Result<std::shared_ptr<Router_SubscribeClient>> Subscribe(const vynctx::Context& ctx,
                                                                   const SubscribeRequest& req,
                                                                   rpc::CallOptions options = {}) = 0;
  // The unary "/router.Router/Activate": the reply, or the call's error.
  virtual Result<DeviceActivationResponse> Activate(const vynctx::Context& ctx, const DeviceActivationRequest& req,
                                                    rpc::CallOptions options = {}) = 0;
};

// A client on `conn`, which it shares and never closes.
std::unique_ptr<RouterClient> NewRouterClient(std::shared_ptr<rpc::Conn> conn);

}  // namespace vyn::router
