// The client of the Discovery service, over the RPC layer. Each operation
// is one unary call that adds nothing of its own: the caller's context (with
// its outgoing metadata) and call options pass unchanged, and a failure is
// returned as the connection reports it (on the pool's connections, already
// one of the tool's error kinds).
//
//   std::unique_ptr<DiscoveryClient> client = NewDiscoveryClient(conn);
//   GetRequest req;  req.ServiceName = "handler";  req.ID = "my-handler";
//   Result<Announcement> handler = client->Get(ctx, req);
#pragma once

#include <memory>

#include "api/discovery/discovery.h"
#include "api/empty.h"
#include "common/grpc/rpc/conn.h"
#include "common/grpc/vynctx/context.h"
#include "utils/errors/result.h"

namespace vyn::discovery {

class DiscoveryClient {
 public:
  virtual ~DiscoveryClient() = default;
  // "/discovery.Discovery/Announce"
  virtual Result<api::Empty> Announce(const vynctx::Context& ctx, const Announcement& in,
                                      rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/GetAll": every announcement of one service name.
  virtual Result<AnnouncementsResponse> GetAll(const vynctx::Context& ctx, const GetServiceRequest& in,
                                               rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/Get": one announcement by service name and ID.
  virtual Result<Announcement> Get(const vynctx::Context& ctx, const GetRequest& in,
                                   rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/AddMetadata"
  virtual Result<api::Empty> AddMetadata(const vynctx::Context& ctx, const MetadataRequest& in,
                                         rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/DeleteMetadata"
  virtual Result<api::Empty> DeleteMetadata(const vynctx::Context& ctx, const MetadataRequest& in,
                                            rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/GetByAppID"
  virtual Result<Announcement> GetByAppID(const vynctx::Context& ctx, const GetByAppIDRequest& in,
                                          rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/GetByGatewayID"
  virtual Result<Announcement> GetByGatewayID(const vynctx::Context& ctx, const GetByGatewayIDRequest& in,
                                              rpc::CallOptions options = {}) = 0;
  // "/discovery.Discovery/GetByAppEUI"
  virtual Result<Announcement> GetByAppEUI(const vynctx::Context& ctx, const GetByAppEUIRequest& in,
                                           rpc::CallOptions options = {}) = 0;
};

// A client on `cc`, which it shares but does not own: closing the
// connection stays the caller's job.
std::unique_ptr<DiscoveryClient> NewDiscoveryClient(std::shared_ptr<rpc::Conn> cc);

}  // namespace vyn::discovery
