// The `devices` commands that change what the Handler holds or drive it:
// `set` (a read-change-write of the whole device record, its flags and
// their changes the rows of devices_set.h), `delete` (after a confirmation)
// and `simulate` (an uplink payload the Handler processes as if the device
// had sent it).
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/format/format.h"
#include "core/types/hex.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_set.h"
#include "vynctl/cmd/devices_steps.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/console.h"

namespace vyn::cmd {
namespace {

constexpr const char* kSetExample =
    "$ vynctl devices set test --fcnt-up 0 --fcnt-down 0\n"
    "  INFO Using Application                        AppID=test\n"
    "  INFO Discovering Handler...\n"
    "  INFO Connecting with Handler...\n"
    "  INFO Updated device                           AppID=test DevID=test\n";

constexpr const char* kDeleteExample =
    "$ vynctl devices delete test\n"
    "  INFO Using Application                        AppID=test\n"
    "Are you sure you want to delete device test from application test?\n"
    "> yes\n"
    "  INFO Discovering Handler...\n"
    "  INFO Connecting with Handler...\n"
    "  INFO Deleted device                           AppID=test DevID=test\n";

// Works in two halves: the flags are read into `changes` before a connection is made, so a bad
// flag ends the run without contacting the Handler; then the fetched record is changed in place
// and sent back whole. Whatever `changes` does not touch therefore goes back as it was fetched.
void SetRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  DeviceChanges changes;
  if (std::optional<FlagFailure> failure = ReadDeviceChanges(c.flags(), changes))
    log::Fatal(ctx, failure->message, failure->err);

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
  ChangeOutcome outcome = ApplyDeviceChanges(device, changes);
  // Warnings are printed before the outcome is acted on, so they also appear when the change is
  // refused or ends in a fatal message.
  for (const std::string& warning : outcome.warnings) ctx->Warn(warning);
  // A refusal is not a failure of the command: nothing is sent, the connection is closed and the
  // run returns normally.
  if (outcome.refused) {
    util::CloseConn(conn);
    return;
  }
  // This check must stay ahead of SetDevice: a fatal outcome ends the run here and the
  // half-changed record never leaves the process.
  if (!outcome.fatal.empty()) log::Fatal(ctx, outcome.fatal);
  // Unlike a refusal or a fatal message, these errors are only logged, and the record is still
  // sent afterwards.
  for (const std::string& error : outcome.errors) ctx->Error(error);

  Must(manager->SetDevice(device), "Could not update Device");
  ctx->WithFields({{"AppID", app_id}, {"DevID", dev_id}})->Info("Updated device");
  util::CloseConn(conn);
}

// Asks for confirmation before connecting, so a declined delete never reaches the Handler. The
// record is not fetched first: the delete names the device by its application and device IDs
// alone.
void DeleteRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  if (!util::Confirm(format::Sprintf("Are you sure you want to delete device %s from application %s?", dev_id,
                                     app_id))) {
    ctx->Info("Not doing anything");
    return;
  }
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  Must(manager->DeleteDevice(app_id, dev_id), "Could not delete device.");
  ctx->WithFields({{"AppID", app_id}, {"DevID", dev_id}})->Info("Deleted device");
  util::CloseConn(conn);
}

// Failures after the argument checks are logged at Error and end the run
// normally.
void SimulateRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);

  // The flag's default text is "1", so a run without --port simulates on port 1. The value is read
  // as 64 bits but sent as 32, hence the range check: 4294967295 passes, while 4294967296 is
  // turned into an error that takes the same path as text that is not a number. Without it the
  // cast below would wrap 4294967296 to 0.
  Result<uint64_t> port = c.flags().GetUint("port");
  if (port.ok() && *port > std::numeric_limits<uint32_t>::max())
    port = errors::New("the port " + std::to_string(*port) + " does not fit in 32 bits");
  if (!port.ok()) {
    ctx->WithError(port.error())->Error("Failed to read port flag");
    return;
  }
  const std::string& text = c.args()[1];
  // The expected byte count is taken from the text itself, two digits a byte, so the payload has
  // no fixed size: "0A1B" has 4 characters and asks for 2 bytes.
  Result<std::vector<uint8_t>> payload = types::ParseHEX(text, text.size() / 2);
  if (!payload.ok()) {
    ctx->WithError(payload.error())->Error("Invalid Payload");
    return;
  }

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  // A failure is logged instead of ending the run here, so both branches go on to close the
  // connection.
  if (errors::Error err = manager->SimulateUplink(app_id, dev_id, static_cast<uint32_t>(*port), *payload)) {
    ctx->WithError(err)->Error("Simulate failed");
  } else {
    ctx->Info("Simulated uplink sent");
  }
  util::CloseConn(conn);
}

}  // namespace

void RegisterDevicesChange(Tree& tree) {
  Command set;
  set.use = "set [Device ID]";
  set.short_help = "Set properties of a device";
  set.long_help = "vynctl devices set can be used to set properties of a device.";
  set.example = kSetExample;
  // The local app-eui is the device's new AppEUI. Bound to no setting, it
  // shadows the group's app-eui, so it never selects the application.
  set.flags = DeviceSetCommandFlags();
  set.args = ArgBounds{1, 1};
  set.run = SetRun;
  tree.Add("devices", std::move(set));

  Command del;
  del.use = "delete [Device ID]";
  del.short_help = "Delete a device";
  del.long_help = "vynctl devices delete can be used to delete a device.";
  del.example = kDeleteExample;
  del.args = ArgBounds{1, 1};
  del.run = DeleteRun;
  tree.Add("devices", std::move(del));

  Command simulate;
  simulate.use = "simulate [Device ID] [Payload]";
  simulate.short_help = "Simulate uplink for a device";
  simulate.long_help = "vynctl devices simulate can be used to simulate an uplink message for a device.";
  simulate.flags = {Flag{.name = "port", .kind = FlagKind::Uint, .default_value = "1", .help = "Port number"}};
  // SimulateRun reads the second argument without checking the count, so the minimum has to stay
  // at 2.
  simulate.args = ArgBounds{2, 2};
  simulate.run = SimulateRun;
  tree.Add("devices", std::move(simulate));
}

}  // namespace vyn::cmd
