// The ApplicationManager client: one unary call per operation.
#include "api/handler/client.h"

#include "codec/grpc.h"

namespace vyn::handler {

namespace {

// Each operation only picks a reply type and a method name and hands the rest to Call. The class
// is local to this file, so callers get it through NewApplicationManagerClient and see just the
// interface.
class RPCApplicationManagerClient final : public ApplicationManagerClient {
 public:
  // cc must not be null, since Call dereferences it without a check.
  explicit RPCApplicationManagerClient(std::shared_ptr<rpc::Conn> cc) : cc_(std::move(cc)) {}

  Result<api::Empty> RegisterApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                         rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "RegisterApplication", in, options);
  }
  Result<Application> GetApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                     rpc::CallOptions options) override {
    return Call<Application>(ctx, "GetApplication", in, options);
  }
  Result<api::Empty> SetApplication(const vynctx::Context& ctx, const Application& in,
                                    rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "SetApplication", in, options);
  }
  Result<api::Empty> DeleteApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                       rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "DeleteApplication", in, options);
  }
  Result<Device> GetDevice(const vynctx::Context& ctx, const DeviceIdentifier& in,
                           rpc::CallOptions options) override {
    return Call<Device>(ctx, "GetDevice", in, options);
  }
  Result<api::Empty> SetDevice(const vynctx::Context& ctx, const Device& in, rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "SetDevice", in, options);
  }
  Result<api::Empty> DeleteDevice(const vynctx::Context& ctx, const DeviceIdentifier& in,
                                  rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "DeleteDevice", in, options);
  }
  Result<DeviceList> GetDevicesForApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                              rpc::CallOptions options) override {
    return Call<DeviceList>(ctx, "GetDevicesForApplication", in, options);
  }
  Result<EncodedDevices> GetEncodedDevicesForApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                                         rpc::CallOptions options) override {
    // The name is the service's method, not this function's: both device list calls send the same
    // request to the same path. Only the reply type differs, and it selects the
    // SerializationTraits of EncodedDevices, which check the bytes and keep them encoded. A list
    // that does not decode therefore fails as a call error.
    return Call<EncodedDevices>(ctx, "GetDevicesForApplication", in, options);
  }
  Result<DryDownlinkResult> DryDownlink(const vynctx::Context& ctx, const DryDownlinkMessage& in,
                                        rpc::CallOptions options) override {
    return Call<DryDownlinkResult>(ctx, "DryDownlink", in, options);
  }
  Result<DryUplinkResult> DryUplink(const vynctx::Context& ctx, const DryUplinkMessage& in,
                                    rpc::CallOptions options) override {
    return Call<DryUplinkResult>(ctx, "DryUplink", in, options);
  }
  Result<api::Empty> SimulateUplink(const vynctx::Context& ctx, const SimulatedUplinkMessage& in,
                                    rpc::CallOptions options) override {
    return Call<api::Empty>(ctx, "SimulateUplink", in, options);
  }

 private:
  // Resp comes first so that the callers can name it while Req is deduced from the argument.
  template <class Resp, class Req>
  Result<Resp> Call(const vynctx::Context& ctx, const char* name, const Req& request, rpc::CallOptions options) {
    // Builds the gRPC path, such as "/handler.ApplicationManager/GetDevice". The name is a plain
    // string that the compiler cannot check, so a misspelt one shows up only when the call is
    // made.
    return rpc::Call<Resp>(*cc_, ctx, std::string("/handler.ApplicationManager/") + name, request, options);
  }

  // Shared ownership keeps the connection object alive as long as the client, even if the caller
  // drops its own pointer.
  std::shared_ptr<rpc::Conn> cc_;
};

}  // namespace

// Moves the caller's pointer on, so the client holds one share of the connection.
std::unique_ptr<ApplicationManagerClient> NewApplicationManagerClient(std::shared_ptr<rpc::Conn> cc) {
  return std::make_unique<RPCApplicationManagerClient>(std::move(cc));
}

}  // namespace vyn::handler
