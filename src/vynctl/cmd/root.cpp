#include "vynctl/cmd/root.h"

#include <iostream>

#include "api/dial.h"
#include "common/grpc/grpclog/grpclog.h"
#include "common/handlers/cli/handler.h"
#include "vynctl/cmd/context.h"
#include "vynctl/util/paths.h"
#include "vynctl/util/print_config.h"
#include "vynctl/util/settings.h"

#ifndef VYN_DEFAULT_GATEWAY_TOKEN
#define VYN_DEFAULT_GATEWAY_TOKEN ""
#endif

namespace vyn::cmd {
namespace {

// The public servers of the network. Tests always point the settings
// elsewhere; these are only the defaults of a real installation.
constexpr const char* kDiscoveryAddress = "discovery.vynmesh.net:1900";
constexpr const char* kMQTTAddress = "mqtt.vynmesh.net:1883";
constexpr const char* kAuthServer = "https://account.vynmesh.net";

Flag TextFlag(std::string name, std::string default_value, std::string help) {
  Flag f;
  f.name = name;
  f.kind = FlagKind::Text;
  f.default_value = std::move(default_value);
  f.help = std::move(help);
  f.setting = std::move(name);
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
  root.persistent_flags = {
      TextFlag("config", "", "config file (default is $HOME/.vynctl.yml)"),
      TextFlag("data", "", "directory where vynctl stores data (default is $HOME/.vynctl)"),
      TextFlag("discovery-address", kDiscoveryAddress, "The address of the Discovery server"),
      TextFlag("router-id", "vyn-router-eu",
               "The ID of the VYN Router as announced in the Discovery server"),
      TextFlag("handler-id", "vyn-handler-eu",
               "The ID of the VYN Handler as announced in the Discovery server"),
      TextFlag("mqtt-address", kMQTTAddress, "The address of the MQTT broker"),
      TextFlag("mqtt-username", "", "The username for the MQTT broker"),
      TextFlag("mqtt-password", "", "The password for the MQTT broker"),
      TextFlag("auth-server", kAuthServer, "The address of the OAuth 2.0 server"),
  };
  Flag insecure;
  insecure.name = insecure.setting = "allow-insecure";
  insecure.kind = FlagKind::Bool;
  insecure.default_value = "false";
  insecure.help = "Allow insecure fallback if TLS unavailable";
  root.persistent_flags.push_back(insecure);
  root.persistent_pre_run = RootPreRun;
  return root;
}

void SetSettingDefaults() {
  util::Settings& s = util::Global();
  s.SetDefault("gateway-id", util::Value::Text("dev"));
  // Supplied when the program is built; no credential lives in the sources.
  s.SetDefault("gateway-token", util::Value::Text(VYN_DEFAULT_GATEWAY_TOKEN));
  // The tool's own OAuth client at the account server.
  s.SetDefault("oauth-client-secret", util::Value::Text("qorvam"));
}

void InitConfig(Invocation& c) {
  util::Settings& s = util::Global();
  std::string cfg_file = c.flags().GetString("config").value_or("");
  if (cfg_file.empty()) {
    // Only the flag is known here: the environment lookup is switched on below.
    cfg_file = util::GetConfigFile(s.GetString("config"));
    c.flags().SetDefault("config", cfg_file);
  }
  std::string data_dir = c.flags().GetString("data").value_or("");
  if (data_dir.empty()) {
    // The computed directory becomes the flag's default, so the environment
    // and the file key `data` still take precedence over it.
    c.flags().SetDefault("data", util::GetDataDir());
  }
  if (!cfg_file.empty()) s.SetConfigFile(cfg_file);
  s.SetEnvPrefix("vynctl");
  s.BindEnv("debug");
  if (!util::PathExists(cfg_file)) return;
  if (auto err = s.ReadInConfig()) {
    std::cout << "Error when reading config file: " << err.Text() << "\n" << std::flush;
  }
}

void RootPreRun(Invocation& c) {
  const bool debug = util::GetBool("debug");
  std::ostream& out = WritesDataOnStdout(c) ? std::cerr : std::cout;
  auto handler = cli::Handler::New(out);
  ctx = log::Wrap(handler, debug ? log::Level::Debug : log::Level::Info);
  if (debug) util::PrintConfig(*ctx, true);
  log::Set(ctx);
  // Neither step starts the gRPC runtime: the logger is only registered, and
  // the fall-back is read when a command dials.
  grpclog::SetLogger(grpclog::Wrap(ctx));
  if (util::GetBool("allow-insecure")) api::AllowInsecureFallback = true;
}

}  // namespace vyn::cmd
