// The `devices` group: its persistent flags `app-id` and `app-eui` and its
// pre-run step, which needs a login and a selected application. The device
// commands beneath it add themselves with tree.Add("devices", ...).
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/root.h"
#include "vynctl/util/app.h"
#include "vynctl/util/known_settings.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {

namespace {

void DevicesPreRun(Invocation& c) {
  RootPreRun(c);
  util::GetAccount(ctx);
  const std::string app_id = util::GetAppID(*ctx);
  const types::AppEUI app_eui = util::GetAppEUI(*ctx);
  ctx->WithFields({{"AppID", app_id}, {"AppEUI", app_eui}})->Info("Using Application");
}

}  // namespace

void RegisterDevices(Tree& tree) {
  Command devices;
  devices.use = "devices";
  devices.aliases = {"device"};
  devices.short_help = "Manage devices";
  devices.long_help = "vynctl devices can be used to manage devices.";
  devices.persistent_flags = {
      {.name = "app-id", .help = "The app ID to use", .setting = &util::setting::kAppID},
      {.name = "app-eui", .help = "The app EUI to use", .setting = &util::setting::kAppEUI},
  };
  devices.persistent_pre_run = DevicesPreRun;
  tree.Add("", std::move(devices));
}

}  // namespace vyn::cmd
