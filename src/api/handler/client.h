// The client of the Handler's `ApplicationManager` service: applications,
// devices, dry runs of payload functions and simulated uplinks. Each call
// is one unary call with the caller's context (deadline, cancellation,
// metadata) and options; the client adds nothing and retries nothing. A
// failure (connection, the Handler's status, a reply that does not decode)
// returns no reply and the call's error as the connection gives it.
#pragma once

#include <memory>

#include "api/empty.h"
#include "api/handler/dryrun.h"
#include "api/handler/encoded_devices.h"
#include "api/handler/handler.h"
#include "common/grpc/rpc/call.h"
#include "common/grpc/rpc/conn.h"
#include "utils/errors/result.h"

namespace vyn::handler {

class ApplicationManagerClient {
 public:
  virtual ~ApplicationManagerClient() = default;
  virtual Result<api::Empty> RegisterApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                                 rpc::CallOptions options = {}) = 0;
  virtual Result<Application> GetApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                             rpc::CallOptions options = {}) = 0;
  virtual Result<api::Empty> SetApplication(const vynctx::Context& ctx, const Application& in,
                                            rpc::CallOptions options = {}) = 0;
  virtual Result<api::Empty> DeleteApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                               rpc::CallOptions options = {}) = 0;
  virtual Result<Device> GetDevice(const vynctx::Context& ctx, const DeviceIdentifier& in,
                                   rpc::CallOptions options = {}) = 0;
  virtual Result<api::Empty> SetDevice(const vynctx::Context& ctx, const Device& in,
                                       rpc::CallOptions options = {}) = 0;
  virtual Result<api::Empty> DeleteDevice(const vynctx::Context& ctx, const DeviceIdentifier& in,
                                          rpc::CallOptions options = {}) = 0;
  virtual Result<DeviceList> GetDevicesForApplication(const vynctx::Context& ctx, const ApplicationIdentifier& in,
                                                      rpc::CallOptions options = {}) = 0;
  // The same call with its answer kept encoded, for applications with more
  // devices than are worth holding decoded.
  virtual Result<EncodedDevices> GetEncodedDevicesForApplication(const vynctx::Context& ctx,
                                                                 const ApplicationIdentifier& in,
                                                                 rpc::CallOptions options = {}) = 0;
  virtual Result<DryDownlinkResult> DryDownlink(const vynctx::Context& ctx, const DryDownlinkMessage& in,
                                                rpc::CallOptions options = {}) = 0;
  virtual Result<DryUplinkResult> DryUplink(const vynctx::Context& ctx, const DryUplinkMessage& in,
                                            rpc::CallOptions options = {}) = 0;
  virtual Result<api::Empty> SimulateUplink(const vynctx::Context& ctx, const SimulatedUplinkMessage& in,
                                            rpc::CallOptions options = {}) = 0;
};

// The client over one connection, which it does not close (whoever dialled
// it does); it keeps no state between calls and may be used from several
// threads.
std::unique_ptr<ApplicationManagerClient> NewApplicationManagerClient(std::shared_ptr<rpc::Conn> cc);

}  // namespace vyn::handler
