// Field tables of the status messages and the RouterManager client.
#include "api/router/status.h"

#include "api/router/router.h"
#include "codec/grpc.h"
#include "common/grpc/rpc/call.h"

namespace vyn::router {

using codec::Builder;
using codec::MessageType;

// Ties the router's status records to their wire form and sends the two management calls. Each
// Schema() builds its table on first use, pairing struct members with field numbers and names, and
// returns that same object from then on. The client passes its shared connection, the caller's
// arguments and a fixed method path to rpc::Call, which gives back the typed reply or the error.
const MessageType& GatewayStatusRequest::Schema() {
  static const MessageType type = Builder<GatewayStatusRequest>(RouterFile(), "router.GatewayStatusRequest", {5})
                                      .Field<&GatewayStatusRequest::GatewayID>(1, "GatewayID")
                                      .Build();
  return type;
}

// Status is held by value, so it has no absent state: its key, 2<<3|2 = 0x12, is written even when
// the report is empty and the length is 0.
const MessageType& GatewayStatusResponse::Schema() {
  static const MessageType type = Builder<GatewayStatusResponse>(RouterFile(), "router.GatewayStatusResponse", {6})
                                      .Field<&GatewayStatusResponse::LastSeen>(1, "LastSeen")
                                      .Field<&GatewayStatusResponse::Status>(2, "Status")
                                      .Build();
  return type;
}

const MessageType& StatusRequest::Schema() {
  static const MessageType type = Builder<StatusRequest>(RouterFile(), "router.StatusRequest", {7}).Build();
  return type;
}

// The gaps in the numbering belong to the wire format: a new member takes an unused number and the
// others keep theirs. Numbers from 16 up need a two-byte key, since 21<<3 is 168, more than the
// 127 one byte holds.
const MessageType& Status::Schema() {
  static const MessageType type = Builder<Status>(RouterFile(), "router.Status", {8})
                                      .Field<&Status::System>(1, "System")
                                      .Field<&Status::Component>(2, "Component")
                                      .Field<&Status::GatewayStatus>(11, "GatewayStatus")
                                      .Field<&Status::Uplink>(12, "Uplink")
                                      .Field<&Status::Downlink>(13, "Downlink")
                                      .Field<&Status::Activations>(14, "Activations")
                                      .Field<&Status::ConnectedGateways>(21, "ConnectedGateways")
                                      .Field<&Status::ConnectedBrokers>(22, "ConnectedBrokers")
                                      .Build();
  return type;
}

namespace {

class RPCRouterManagerClient final : public RouterManagerClient {
 public:
  // Shares ownership, so the connection lives at least as long as the client. It must not be null,
  // since both calls dereference it.
  explicit RPCRouterManagerClient(std::shared_ptr<rpc::Conn> cc) : cc_(std::move(cc)) {}

  Result<GatewayStatusResponse> GatewayStatus(const vynctx::Context& ctx, const GatewayStatusRequest& req,
                                              rpc::CallOptions options) override {
    return rpc::Call<GatewayStatusResponse>(*cc_, ctx, "/router.RouterManager/GatewayStatus", req, options);
  }
  Result<router::Status> GetStatus(const vynctx::Context& ctx, const StatusRequest& req,
                                   rpc::CallOptions options) override {
    return rpc::Call<router::Status>(*cc_, ctx, "/router.RouterManager/GetStatus", req, options);
  }

 private:
  std::shared_ptr<rpc::Conn> cc_;
};

}  // namespace

std::unique_ptr<RouterManagerClient> NewRouterManagerClient(std::shared_ptr<rpc::Conn> conn) {
  return std::make_unique<RPCRouterManagerClient>(std::move(conn));
}

}  // namespace vyn::router
