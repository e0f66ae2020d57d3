// `vynctl devices info` and `vynctl devices list` (alias `ls`): the two
// read-only device commands. Both reach the Handler of the selected
// application through the Discovery server and print what it holds with
// the views of devices_view.h.
#include <iostream>

#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_steps.h"
#include "vynctl/cmd/devices_view.h"
#include "vynctl/util/app.h"
#include "vynctl/util/connections.h"

namespace vyn::cmd {
namespace {

// Fetches one device and prints it to standard output. The record is const here and nothing is
// sent back to the Handler.
void InfoRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  const handler::Device device = DeviceOrFatal(conn, *manager, app_id, dev_id);
  // The fallback repeats the flag's default and applies when the flag cannot be read. The text is
  // not checked here but handed to DeviceInfoText as given.
  const std::string layout = c.flags().GetString("format").value_or("hex");
  ctx->Info("Found device");
  std::cout << DeviceInfoText(device, layout) << std::flush;
  util::CloseConn(conn);
}

// The devices stay in their encoded form: the table writer gets the whole list, and the count in
// the log line comes from the list's size, so no vector of decoded records is built here. An empty
// list still prints the table call's output between the two empty lines and logs a count of 0.
void ListRun(Invocation&) {
  const std::string app_id = util::GetAppID(*ctx);

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  const handler::EncodedDevices devices = DevicesOrFatal(conn, *manager, app_id, "Could not get devices.");
  std::cout << "\n";
  WriteDeviceListTable(devices, std::cout);
  std::cout << "\n" << std::flush;
  ctx->WithField("AppID", app_id)->Infof("Listed %d devices", devices.size());
  util::CloseConn(conn);
}

}  // namespace

void RegisterDevicesInfo(Tree& tree) {
  Command info;
  info.use = "info [Device ID]";
  info.short_help = "Get information about a device";
  info.long_help = "vynctl devices info can be used to get information about a device.";
  info.flags = {Flag{.name = "format", .default_value = "hex", .help = "Formatting: hex/msb/lsb"}};
  // InfoRun needs its one ID, while `list` below works on the whole application and takes no
  // argument.
  info.args = ArgBounds{1, 1};
  info.run = InfoRun;
  tree.Add("devices", std::move(info));

  Command list;
  list.use = "list";
  list.aliases = {"ls"};
  list.short_help = "List all devices for the current application";
  list.long_help = "vynctl devices list can be used to list all devices for the current application.";
  list.args = ArgBounds{0, 0};
  list.run = ListRun;
  tree.Add("devices", std::move(list));
}

}  // namespace vyn::cmd
