// Steps that several `devices` commands share: reading the device ID
// argument and fetching every device of the application. Each ends the run
// with a fatal line when it fails, so a step that returns has succeeded.
//
//   const std::string dev_id = DeviceIDOrFatal(c, "Device ID");
//   handler::EncodedDevices all = DevicesOrFatal(conn, *manager, app_id, "Could not get devices.");
//   handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handlerclient/handlerclient.h"
#include "vynctl/cmd/invocation.h"
#include "vynctl/util/connections.h"

namespace vyn::cmd {

// The first argument as a device ID (or prefix), lower-cased and checked
// under `name`; ends the run with the check's text (no error field).
std::string DeviceIDOrFatal(const Invocation& c, std::string_view name);

// Every device of `app_id`, without limit or offset, in the order received
// (kept encoded: an application may have a great many); on failure closes
// `conn` and ends the run with `message` and the error.
handler::EncodedDevices DevicesOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                       const std::string& app_id, const std::string& message);

// Device `dev_id` of `app_id`, fetched to be changed and sent back. On
// failure, and when the Handler answers with another device (which the
// write would change in its place), closes `conn` and ends the run with
// "Could not get existing device." and the error.
handler::Device DeviceToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                      const std::string& app_id, const std::string& dev_id);

// DevicesOrFatal for devices to be changed and sent back: a list that holds
// a device of another application ends the run the same way, before
// anything is sent.
handler::EncodedDevices DevicesToChangeOrFatal(const util::ConnPtr& conn, handlerclient::ManagerClient& manager,
                                               const std::string& app_id, const std::string& message);

}  // namespace vyn::cmd
