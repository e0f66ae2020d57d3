// The `devices` commands that change what the Handler holds or drive it:
// `set` (a read-change-write of the whole device record, the changes made
// by ApplyDeviceChanges), `delete` (after a confirmation) and `simulate`
// (an uplink payload the Handler processes as if the device had sent it).
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/format/format.h"
#include "core/types/hex.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_records.h"
#include "vynctl/cmd/devices_steps.h"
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

template <class T>
T FlagValue(Result<T> r, const std::string& flag) {
  return Must(std::move(r), "Failed to read " + flag + " flag");
}

// A coordinate within [-bound, bound], the bounds of a location argument;
// anything else (NaN included) ends the run before the Handler is asked.
float Coordinate(double value, int bound, const char* flag, const char* name) {
  if (!(value >= -bound && value <= bound))
    log::Fatal(ctx, format::Sprintf("Invalid %s: %s should be in range [-%d, %d]", flag, name, bound, bound));
  return static_cast<float>(value);
}

// The flags of `devices set` as changes; ends the run when a value does not
// fit its field.
DeviceChanges ReadChanges(const FlagSet& flags) {
  auto text = [&](const char* name) { return FlagValue(flags.GetString(name), name); };
  auto boolean = [&](const char* name) { return FlagValue(flags.GetBool(name), name); };
  auto list = [&](const char* name) { return FlagValue(flags.GetStringList(name), name); };
  DeviceChanges c;
  c.override_protection = boolean("override");
  c.app_eui = text("app-eui");
  c.dev_eui = text("dev-eui");
  c.dev_addr = text("dev-addr");
  c.nwk_s_key = text("nwk-s-key");
  c.app_s_key = text("app-s-key");
  c.app_key = text("app-key");
  c.fcnt_up = FlagValue(flags.GetInt("fcnt-up"), "fcnt-up");
  c.fcnt_down = FlagValue(flags.GetInt("fcnt-down"), "fcnt-down");
  c.disable_fcnt_check = boolean("disable-fcnt-check");
  c.enable_fcnt_check = boolean("enable-fcnt-check");
  c.use_32bit_fcnt = boolean("32-bit-fcnt");
  c.use_16bit_fcnt = boolean("16-bit-fcnt");
  c.latitude = Coordinate(FlagValue(flags.GetFloat("latitude"), "latitude"), 90, "latitude", "Latitude");
  c.longitude = Coordinate(FlagValue(flags.GetFloat("longitude"), "longitude"), 180, "longitude", "Longitude");
  int64_t altitude = FlagValue(flags.GetInt("altitude"), "altitude");
  if (altitude < std::numeric_limits<int32_t>::min() || altitude > std::numeric_limits<int32_t>::max())
    log::Fatal(ctx, "Invalid altitude: " + std::to_string(altitude) + " does not fit in 32 bits");
  c.altitude = static_cast<int32_t>(altitude);
  c.description = text("description");
  c.attr_set = list("attr-set");
  c.attr_remove = list("attr-remove");
  return c;
}

void SetRun(Invocation& c) {
  AssertArgsLength(c, 1, 1);
  const std::string dev_id = DeviceIDOrFatal(c, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  const DeviceChanges changes = ReadChanges(c.flags());

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
  ChangeOutcome outcome = ApplyDeviceChanges(device, changes);
  for (const std::string& warning : outcome.warnings) ctx->Warn(warning);
  if (outcome.refused) {
    util::CloseConn(conn);
    return;
  }
  if (!outcome.fatal.empty()) log::Fatal(ctx, outcome.fatal);
  for (const std::string& error : outcome.errors) ctx->Error(error);

  Must(manager->SetDevice(device), "Could not update Device");
  ctx->WithFields({{"AppID", app_id}, {"DevID", dev_id}})->Info("Updated device");
  util::CloseConn(conn);
}

void DeleteRun(Invocation& c) {
  AssertArgsLength(c, 1, 1);
  const std::string dev_id = DeviceIDOrFatal(c, "Device ID");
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
  AssertArgsLength(c, 2, 2);
  const std::string dev_id = DeviceIDOrFatal(c, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);

  Result<uint64_t> port = c.flags().GetUint("port");
  if (port.ok() && *port > std::numeric_limits<uint32_t>::max())
    port = errors::New("the port " + std::to_string(*port) + " does not fit in 32 bits");
  if (!port.ok()) {
    ctx->WithError(port.error())->Error("Failed to read port flag");
    return;
  }
  const std::string& text = c.args()[1];
  Result<std::vector<uint8_t>> payload = types::ParseHEX(text, text.size() / 2);
  if (!payload.ok()) {
    ctx->WithError(payload.error())->Error("Invalid Payload");
    return;
  }

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  if (errors::Error err = manager->SimulateUplink(app_id, dev_id, static_cast<uint32_t>(*port), *payload)) {
    ctx->WithError(err)->Error("Simulate failed");
  } else {
    ctx->Info("Simulated uplink sent");
  }
  util::CloseConn(conn);
}

Flag TextFlag(const char* name, const char* help) { return Flag{.name = name, .help = help}; }
Flag BoolFlag(const char* name, const char* help) {
  return Flag{.name = name, .kind = FlagKind::Bool, .default_value = "false", .help = help};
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
  set.flags = {
      BoolFlag("override", "Override protection against breaking changes"),
      TextFlag("app-eui", "Set AppEUI"),
      TextFlag("dev-eui", "Set DevEUI"),
      TextFlag("dev-addr", "Set DevAddr"),
      TextFlag("nwk-s-key", "Set NwkSKey"),
      TextFlag("app-s-key", "Set AppSKey"),
      TextFlag("app-key", "Set AppKey"),
      Flag{.name = "fcnt-up", .kind = FlagKind::Int, .default_value = "-1", .help = "Set FCnt Up"},
      Flag{.name = "fcnt-down", .kind = FlagKind::Int, .default_value = "-1", .help = "Set FCnt Down"},
      BoolFlag("disable-fcnt-check", "Disable FCnt check"),
      BoolFlag("enable-fcnt-check", "Enable FCnt check (default)"),
      BoolFlag("32-bit-fcnt", "Use 32 bit FCnt (default)"),
      BoolFlag("16-bit-fcnt", "Use 16 bit FCnt"),
      Flag{.name = "latitude", .kind = FlagKind::Float, .default_value = "0", .help = "Set latitude"},
      Flag{.name = "longitude", .kind = FlagKind::Float, .default_value = "0", .help = "Set longitude"},
      Flag{.name = "altitude", .kind = FlagKind::Int, .default_value = "0", .help = "Set altitude"},
      TextFlag("description", "Set Description"),
      Flag{.name = "attr-set", .kind = FlagKind::TextList, .help = "Add a device attribute (key:value)"},
      Flag{.name = "attr-remove", .kind = FlagKind::TextList, .help = "Remove device attribute"},
  };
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
  simulate.args = ArgBounds{2, 2};
  simulate.run = SimulateRun;
  tree.Add("devices", std::move(simulate));
}

}  // namespace vyn::cmd
