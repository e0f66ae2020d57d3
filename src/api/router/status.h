// The status messages of router.proto and the client of the Router's
// management service `RouterManager`: when a gateway was last seen and what
// its last status report said (`GatewayStatus`), and how the Router itself
// is doing (`GetStatus`).
//
//   RouterManagerClient& c = *NewRouterManagerClient(conn);
//   GatewayStatusRequest req;  req.GatewayID = "my-gateway";
//   Result<GatewayStatusResponse> resp = c.GatewayStatus(ctx, req);
//   resp->LastSeen   // nanoseconds since 1970-01-01 00:00 UTC
//
// The records have the codec's operations from `codec::Message`; the
// embedded gateway report of a response is held by value and always written
// (an empty response encodes to 12 00).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/gateway/gateway.h"
#include "api/stats.h"
#include "codec/fields.h"
#include "common/grpc/rpc/conn.h"
#include "utils/errors/result.h"

namespace vyn::router {

struct GatewayStatusRequest : codec::Record<GatewayStatusRequest> {
  std::string GatewayID;

  const std::string& GetGatewayID() const { return GatewayID; }
  static const codec::MessageType& Schema();
};

struct GatewayStatusResponse : codec::Record<GatewayStatusResponse> {
  int64_t LastSeen = 0;  // nanoseconds since 1970-01-01 00:00 UTC
  gateway::Status Status;

  int64_t GetLastSeen() const { return LastSeen; }
  // A copy of the embedded report.
  gateway::Status GetStatus() const { return Status; }
  static const codec::MessageType& Schema();
};

struct StatusRequest : codec::Record<StatusRequest> {
  static const codec::MessageType& Schema();
};

struct Status : codec::Record<Status> {
  codec::Owned<api::SystemStats> System;
  codec::Owned<api::ComponentStats> Component;
  codec::Owned<api::Rates> GatewayStatus;
  codec::Owned<api::Rates> Uplink;
  codec::Owned<api::Rates> Downlink;
  codec::Owned<api::Rates> Activations;
  uint32_t ConnectedGateways = 0;
  uint32_t ConnectedBrokers = 0;

  // The nested records, or null when absent.
  const api::SystemStats* GetSystem() const { return System.get(); }
  const api::ComponentStats* GetComponent() const { return Component.get(); }
  const api::Rates* GetGatewayStatus() const { return GatewayStatus.get(); }
  const api::Rates* GetUplink() const { return Uplink.get(); }
  const api::Rates* GetDownlink() const { return Downlink.get(); }
  const api::Rates* GetActivations() const { return Activations.get(); }
  uint32_t GetConnectedGateways() const { return ConnectedGateways; }
  uint32_t GetConnectedBrokers() const { return ConnectedBrokers; }
  static const codec::MessageType& Schema();
};

// The client of the service `RouterManager`. Calls add nothing: the
// caller's context (with its outgoing metadata) and options pass unchanged,
// and a failure comes back as the connection's interceptors made it.
class RouterManagerClient {
 public:
  virtual ~RouterManagerClient() = default;
  // "/router.RouterManager/GatewayStatus": the reply, or the call's error.
  virtual Result<GatewayStatusResponse> GatewayStatus(const vynctx::Context& ctx, const GatewayStatusRequest& req,
                                                      rpc::CallOptions options = {}) = 0;
  // "/router.RouterManager/GetStatus": the reply, or the call's error.
  virtual Result<router::Status> GetStatus(const vynctx::Context& ctx, const StatusRequest& req,
                                           rpc::CallOptions options = {}) = 0;
};

// A client on `conn`, which it shares and never closes.
std::unique_ptr<RouterManagerClient> NewRouterManagerClient(std::shared_ptr<rpc::Conn> conn);

}  // namespace vyn::router
