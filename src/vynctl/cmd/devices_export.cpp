// `vynctl devices export|export-all` write the devices of the current
// application as import records of `zarvik-cli`, one JSON line each on
// standard output (their log lines go to standard error, so the output can
// be piped on); `convert-to-abp|convert-all-to-abp` strip the AppKey of
// OTAA devices so that they keep only their current session.
#include <string>
#include <vector>

#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/export.h"

namespace vyn::cmd {
namespace {

std::vector<Flag> ConvertToABPFlagSet() {
  return {{.name = "save-to-attribute", .help = "Save original AppKey as a device attribute"}};
}

std::vector<Flag> V3ExportFlagSet() {
  return {
      {.name = "format", .default_value = "v3", .help = "Formatting: v3"},
      {.name = "frequency-plan-id", .help = "Specify Frequency Plan ID"},
  };
}

std::string FlagText(Invocation& c, std::string_view name) {
  Result<std::string> value = c.flags().GetString(name);
  return value.ok() ? *value : std::string();
}

void ConvertToABP(handlerclient::ManagerClient& client, handler::Device& device, Invocation& c) {
  log::Logger logger = ctx->WithFields({{"AppID", device.GetAppID()}, {"DevID", device.GetDevID()}});
  std::optional<std::string> old_key = util::RemoveAppKey(device, FlagText(c, "save-to-attribute"));
  if (!old_key) {
    logger->Info("Device has no AppKey");
    return;
  }
  // The Handler may have applied a change whose answer was lost: the old
  // key goes with the fatal line too, so that it is never lost.
  if (errors::Error err = client.SetDevice(device))
    log::Fatal(logger->WithField("OriginalAppKey", *old_key), "Could not update Device", err);
  logger->WithField("OriginalAppKey", *old_key)->Info("Remove device AppKey");
}

// The export flags, read once per command.
struct ExportFlags {
  bool v3 = false;
  std::string plan;
};

ExportFlags ReadExportFlags(Invocation& c) { return {FlagText(c, "format") == "v3", FlagText(c, "frequency-plan-id")}; }

// Writes out what `out` holds, closes `conn` and ends the run with
// `message` and the error. Records written before stay written.
[[noreturn]] void EndExport(util::V3Writer& out, const util::ConnPtr& conn, const log::Logger& logger,
                            const std::string& message, const errors::Error& err) {
  out.Flush().Ignore();
  util::CloseConn(conn);
  log::Fatal(logger, message, err);
}

// Adds the export record of `device` to `out` when the format is "v3"; any
// other format writes nothing. `record` is the one record the command
// reuses for its devices. Ends the run when the record cannot be built or
// written.
void ExportDevice(const ExportFlags& flags, util::V3Writer& out, util::V3Device& record, const util::ConnPtr& conn,
                  const handler::Device& device) {
  if (!flags.v3) return;
  if (errors::Error err = util::ExportV3Device(device, flags.plan, record)) {
    EndExport(out, conn,
              ctx->WithFields({{"frequency_plan_id", flags.plan}, {"available_frequency_plan_ids", util::FrequencyPlans()}}),
              "Invalid --frequency-plan-id argument", err);
  }
  if (errors::Error err = out.Write(record)) EndExport(out, conn, ctx, "Could not export device in v3 format", err);
}

// Writes out the last records; ends the run when that fails.
void FinishExport(util::V3Writer& out, const util::ConnPtr& conn) {
  if (errors::Error err = out.Flush()) EndExport(out, conn, ctx, "Could not export device in v3 format", err);
}

void ConvertToABPRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
  ConvertToABP(*manager, device, c);
  util::CloseConn(conn);
}

void ConvertAllToABPRun(Invocation& c) {
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  const handler::EncodedDevices devices =
      DevicesToChangeOrFatal(conn, *manager, app_id, "Could not get existing device.");
  handler::Device device;
  for (size_t i = 0; i < devices.size(); ++i) {
    devices.Decode(i, device);
    ConvertToABP(*manager, device, c);
  }
  util::CloseConn(conn);
}

void ExportRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  const handler::Device device = DeviceOrFatal(conn, *manager, app_id, dev_id);
  const ExportFlags flags = ReadExportFlags(c);
  util::V3Writer out;
  util::V3Device record;
  ExportDevice(flags, out, record, conn, device);
  FinishExport(out, conn);
  util::CloseConn(conn);
}

void ExportAllRun(Invocation& c) {
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  const handler::EncodedDevices devices = DevicesOrFatal(conn, *manager, app_id, "Could not get devices.");
  const ExportFlags flags = ReadExportFlags(c);
  util::V3Writer out;
  util::V3Device record;
  handler::Device device;
  for (size_t i = 0; i < devices.size(); ++i) {
    devices.Decode(i, device);
    ExportDevice(flags, out, record, conn, device);
  }
  FinishExport(out, conn);
  util::CloseConn(conn);
}

}  // namespace

void RegisterDevicesExport(Tree& tree) {
  tree.Add("devices", {.use = "convert-to-abp [Device ID]",
                       .short_help = "Remove AppKey for an OTAA device",
                       .long_help = "vynctl devices convert-to-abp can be used to remove the AppKey of an OTAA device.",
                       .example = "$ vynctl devices convert-to-abp test\n"
                                  "  INFO Using Application                        AppEUI=70B3D57ED0000001 AppID=test\n"
                                  "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                                  "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                                  "  INFO Remove device AppKey                     AppID=test DevID=test "
                                  "OriginalAppKey=0F2CB6D1E8A447B59C3E1D7F60A2B485\n",
                       .flags = ConvertToABPFlagSet(),
                       .args = ArgBounds{1, 1},
                       .run = ConvertToABPRun});
  tree.Add("devices",
           {.use = "convert-all-to-abp",
            .short_help = "Remove AppKey for all OTAA devices",
            .long_help = "vynctl devices convert-all-to-abp can be used to remove the AppKey of all OTAA devices of an "
                         "application.",
            .example = "$ vynctl devices convert-all-to-abp\n"
                       "  INFO Using Application                        AppEUI=70B3D57ED0000001 AppID=test\n"
                       "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                       "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                       "  INFO Remove device AppKey                     AppID=test DevID=one "
                       "OriginalAppKey=0F2CB6D1E8A447B59C3E1D7F60A2B485\n"
                       "  INFO Remove device AppKey                     AppID=test DevID=two "
                       "OriginalAppKey=8D61F0A3B2C94E7D05A1C6E93B7F2D40\n",
            .flags = ConvertToABPFlagSet(),
            .args = ArgBounds{0, 0},
            .run = ConvertAllToABPRun});
  tree.Add("devices", {.use = "export [Device ID]",
                       .short_help = "Export a device",
                       .long_help = "vynctl devices export exports a device to an external format.",
                       .example = "$ vynctl devices export test | zarvik-cli end-devices create --application-id app-id",
                       .flags = V3ExportFlagSet(),
                       .args = ArgBounds{1, 1},
                       .run = ExportRun});
  tree.Add("devices",
           {.use = "export-all",
            .short_help = "Export all devices",
            .long_help = "vynctl devices export-all exports all devices to an external format.",
            .example = "$ vynctl devices export-all | zarvik-cli end-devices create --application-id app-id",
            .flags = V3ExportFlagSet(),
            .args = ArgBounds{0, 0},
            .run = ExportAllRun});
}

}  // namespace vyn::cmd
