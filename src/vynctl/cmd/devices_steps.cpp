#include "vynctl/cmd/devices_steps.h"

#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_records.h"

namespace vyn::cmd {

std::string DeviceIDOrFatal(const Invocation& c, std::string_view name) {
  Result<std::string> id = DeviceIDArgument(c.args()[0], name);
  if (!id.ok()) log::Fatal(ctx, id.error().Text());
  return *id;
}

handler::EncodedDevices DevicesOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                       const std::string& app_id, const std::string& message) {
  handler::EncodedDevices devices;
  if (errors::Error err = manager.GetDevicesForApplication(app_id, 0, 0, devices)) {
    util::CloseConn(conn);
    log::Fatal(ctx, message, err);
  }
  return devices;
}

}  // namespace vyn::cmd
