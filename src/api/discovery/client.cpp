// The Discovery client: one typed unary call per operation.
#include "api/discovery/client.h"

#include "codec/grpc.h"
#include "common/grpc/rpc/call.h"

namespace vyn::discovery {

namespace {

// Each override hands its request to rpc::Call, where the template argument fixes the type the
// reply is decoded into and the path string selects the remote operation. The compiler cannot
// check a path: AddMetadata and DeleteMetadata have identical types and differ only in that
// string, so a mix-up would still build. The client has no state beyond the connection.
class RPCDiscoveryClient final : public DiscoveryClient {
 public:
  // The connection must not be null, since the calls dereference it without a test.
  explicit RPCDiscoveryClient(std::shared_ptr<rpc::Conn> cc) : cc_(std::move(cc)) {}

  Result<api::Empty> Announce(const vynctx::Context& ctx, const Announcement& in, rpc::CallOptions o) override {
    return rpc::Call<api::Empty>(*cc_, ctx, "/discovery.Discovery/Announce", in, o);
  }
  Result<AnnouncementsResponse> GetAll(const vynctx::Context& ctx, const GetServiceRequest& in,
                                       rpc::CallOptions o) override {
    return rpc::Call<AnnouncementsResponse>(*cc_, ctx, "/discovery.Discovery/GetAll", in, o);
  }
  Result<Announcement> Get(const vynctx::Context& ctx, const GetRequest& in, rpc::CallOptions o) override {
    return rpc::Call<Announcement>(*cc_, ctx, "/discovery.Discovery/Get", in, o);
  }
  Result<api::Empty> AddMetadata(const vynctx::Context& ctx, const MetadataRequest& in,
                                 rpc::CallOptions o) override {
    return rpc::Call<api::Empty>(*cc_, ctx, "/discovery.Discovery/AddMetadata", in, o);
  }
  Result<api::Empty> DeleteMetadata(const vynctx::Context& ctx, const MetadataRequest& in,
                                    rpc::CallOptions o) override {
    return rpc::Call<api::Empty>(*cc_, ctx, "/discovery.Discovery/DeleteMetadata", in, o);
  }
  Result<Announcement> GetByAppID(const vynctx::Context& ctx, const GetByAppIDRequest& in,
                                  rpc::CallOptions o) override {
    return rpc::Call<Announcement>(*cc_, ctx, "/discovery.Discovery/GetByAppID", in, o);
  }
  Result<Announcement> GetByGatewayID(const vynctx::Context& ctx, const GetByGatewayIDRequest& in,
                                      rpc::CallOptions o) override {
    return rpc::Call<Announcement>(*cc_, ctx, "/discovery.Discovery/GetByGatewayID", in, o);
  }
  Result<Announcement> GetByAppEUI(const vynctx::Context& ctx, const GetByAppEUIRequest& in,
                                   rpc::CallOptions o) override {
    return rpc::Call<Announcement>(*cc_, ctx, "/discovery.Discovery/GetByAppEUI", in, o);
  }

 private:
  // Shared ownership keeps the connection object alive for as long as the client exists, even if
  // the caller drops its own pointer.
  std::shared_ptr<rpc::Conn> cc_;
};

}  // namespace

// The concrete class is local to this source file, so other code obtains it here and uses it
// through the interface, whose virtual destructor makes deletion through the base pointer correct.
std::unique_ptr<DiscoveryClient> NewDiscoveryClient(std::shared_ptr<rpc::Conn> cc) {
  return std::make_unique<RPCDiscoveryClient>(std::move(cc));
}

}  // namespace vyn::discovery
