// Steps that several `devices` commands share, beside the steps of every
// command (steps.h): fetching one device or every device of the application
// from the Handler. Each ends the run with a fatal line when it fails, so a
// step that returns has succeeded.
//
//   const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
//   handler::Device device = DeviceOrFatal(conn, *manager, app_id, dev_id);
//   handler::EncodedDevices all = DevicesOrFatal(conn, *manager, app_id, "Could not get devices.");
//   handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handlerclient/handlerclient.h"
#include "vynctl/cmd/invocation.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/connections.h"

namespace vyn::cmd {

// Device `dev_id` of `app_id` as the Handler holds it; on failure closes
// `conn` and ends the run with "Could not get existing device." and the
// error.
handler::Device DeviceOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                              const std::string& app_id, const std::string& dev_id);

// Every device of `app_id`, without limit or offset, in the order received
// (kept encoded: an application may have a great many); on failure closes
// `conn` and ends the run with `message` and the error.
handler::EncodedDevices DevicesOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                       const std::string& app_id, const std::string& message);

// DeviceOrFatal for a device to be changed and sent back: when the Handler
// answers with another device (which the write would change in its place),
// closes `conn` and ends the run the same way.
handler::Device DeviceToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                      const std::string& app_id, const std::string& dev_id);

// DevicesOrFatal for devices to be changed and sent back: a list that holds
// a device of another application ends the run the same way, before
// anything is sent.
handler::EncodedDevices DevicesToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                               const std::string& app_id, const std::string& message);

}  // namespace vyn::cmd
