#include "vynctl/cmd/root.h"

#include <iostream>

#include "api/pool/dial.h"
#include "common/format/escape.h"
#include "common/grpc/grpclog/grpclog.h"
#include "common/handlers/cli/handler.h"
#include "vynctl/cmd/context.h"
#include "vynctl/util/known_settings.h"
#include "vynctl/util/paths.h"
#include "vynctl/util/print_config.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

// A root flag bound to the setting of the same name, with the setting's
// built-in default as its own.
Flag SettingFlag(const util::SettingInfo& row, std::string help) {
  Flag f;
  f.name = std::string(row.key);
  f.setting = &row;
  f.kind = row.kind == util::SettingKind::Bool ? FlagKind::Bool : FlagKind::Text;
  f.default_value = std::string(row.default_value.value_or(""));
  f.help = std::move(help);
  return f;
}

bool WritesDataOnStdout(const Invocation& c) {
  const std::string path = c.Path();
  return path == "vynctl devices export" || path == "vynctl devices export-all";
}

}  // namespace

Command RootCommand() {
  Command root;
  root.use = "vynctl";
  root.short_help = "Control Vynmesh from the command line";
  root.long_help = "vynctl controls Vynmesh from the command line.";
  namespace key = util::setting;
  root.persistent_flags = {
      SettingFlag(key::kConfig, "config file (default is $HOME/.vynctl.yml)"),
      SettingFlag(key::kData, "directory where vynctl stores data (default is $HOME/.vynctl)"),
      SettingFlag(key::kDiscoveryAddress, "The address of the Discovery server"),
      SettingFlag(key::kRouterID, "The ID of the VYN Router as announced in the Discovery server"),
      SettingFlag(key::kHandlerID, "The ID of the VYN Handler as announced in the Discovery server"),
      SettingFlag(key::kMQTTAddress, "The address of the MQTT broker"),
      SettingFlag(key::kMQTTUsername, "The username for the MQTT broker"),
      SettingFlag(key::kMQTTPassword, "The password for the MQTT broker"),
      SettingFlag(key::kAuthServer, "The address of the OAuth 2.0 server"),
      SettingFlag(key::kAllowInsecure, "Allow insecure fallback if TLS unavailable"),
  };
  root.persistent_pre_run = RootPreRun;
  return root;
}

void SetSettingDefaults() { util::Global().SetDefaults(util::KnownSettings()); }

void InitConfig(Invocation& c) {
  util::Settings& s = util::Global();
  namespace key = util::setting;
  std::string cfg_file = c.flags().GetString(key::kConfig.key).value_or("");
  if (cfg_file.empty()) {
    // Only the flag is known here: the environment lookup is switched on below.
    cfg_file = util::GetConfigFile(s.GetString(key::kConfig));
    c.flags().SetDefault(key::kConfig.key, cfg_file);
  }
  std::string data_dir = c.flags().GetString(key::kData.key).value_or("");
  if (data_dir.empty()) {
    // The computed directory becomes the flag's default, so the environment
    // and the file key `data` still take precedence over it.
    c.flags().SetDefault(key::kData.key, util::GetDataDir());
  }
  // The registry holds the flags by value: it learns the new defaults here.
  c.flags().BindSettings(s);
  if (!cfg_file.empty()) s.SetConfigFile(cfg_file);
  s.SetEnvPrefix("vynctl");
  s.BindEnv(key::kDebug);
  if (!util::PathExists(cfg_file)) return;
  if (auto err = s.ReadInConfig()) {
    // The parser's text quotes the file: its control characters are shown escaped.
    std::cout << "Error when reading config file: " << format::EscapeControlCharacters(err.Text()) << "\n"
              << std::flush;
  }
}

void RootPreRun(Invocation& c) {
  const bool debug = util::GetBool(util::setting::kDebug);
  std::ostream& out = WritesDataOnStdout(c) ? std::cerr : std::cout;
  auto handler = cli::Handler::New(out);
  ctx = log::Wrap(handler, debug ? log::Level::Debug : log::Level::Info);
  if (debug) util::PrintConfig(*ctx, true);
  log::Set(ctx);
  // Neither step starts the gRPC runtime: the logger is only registered, and
  // the fall-back is read when a command dials.
  grpclog::SetLogger(grpclog::Wrap(ctx));
  if (util::GetBool(util::setting::kAllowInsecure)) api::AllowInsecureFallback = true;
}

}  // namespace vyn::cmd
