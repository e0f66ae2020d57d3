/*
 * Fetches one device or an application's device list through the manager client and turns every
 * failure into the end of the run, so callers receive plain values. The two variants for changes
 * call the plain fetches first and then check the answer against the requested IDs. All failures
 * go through one helper that closes the connection.
 */
#include "vynctl/cmd/devices_steps.h"

#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_records.h"

namespace vyn::cmd {

namespace {

// The connection is closed first because log::Fatal does not come back, so a close placed after it
// would never run.
[[noreturn]] void CloseAndFail(const util::ConnPtr& conn, std::string_view message, const errors::Error& err) {
  util::CloseConn(conn);
  log::Fatal(ctx, message, err);
}

}  // namespace

handler::Device DeviceOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                              const std::string& app_id, const std::string& dev_id) {
  Result<handler::Device> device = manager.GetDevice(app_id, dev_id);
  if (!device.ok()) CloseAndFail(conn, "Could not get existing device.", device.error());
  // Reading the value needs no further check: CloseAndFail is [[noreturn]], so this line is
  // reached only with a successful result.
  return std::move(*device);
}

handler::EncodedDevices DevicesOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                       const std::string& app_id, const std::string& message) {
  handler::EncodedDevices devices;
  if (errors::Error err = manager.GetDevicesForApplication(app_id, 0, 0, devices)) CloseAndFail(conn, message, err);
  return devices;
}

handler::Device DeviceToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                      const std::string& app_id, const std::string& dev_id) {
  handler::Device device = DeviceOrFatal(conn, manager, app_id, dev_id);
  // This runs before the record is handed out, so a caller never holds a mismatched device it
  // could write back.
  if (errors::Error err = CheckAnsweredDevice(device, app_id, dev_id))
    CloseAndFail(conn, "Could not get existing device.", err);
  return device;
}

handler::EncodedDevices DevicesToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                               const std::string& app_id, const std::string& message) {
  handler::EncodedDevices devices = DevicesOrFatal(conn, manager, app_id, message);
  if (errors::Error err = CheckListedDevices(devices, app_id)) CloseAndFail(conn, message, err);
  return devices;
}

}  // namespace vyn::cmd
