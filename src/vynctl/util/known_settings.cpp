#include "vynctl/util/known_settings.h"

#include <array>
#include <cctype>

#include "utils/version/release.h"

#ifndef VYN_DEFAULT_GATEWAY_TOKEN
#define VYN_DEFAULT_GATEWAY_TOKEN ""
#endif

namespace vyn::util {
namespace {

using K = SettingKind;

constexpr std::array kTable = {
    // Root flags without a built-in default: the flag's default is worked
    // out when the run starts (`InitConfig`).
    SettingInfo{.key = setting::kConfig},
    SettingInfo{.key = setting::kData},
    // Only the environment and the configuration file have it.
    SettingInfo{.key = setting::kDebug, .kind = K::Bool},
    // The public servers of the network. Tests always point the settings
    // elsewhere; these are only the defaults of a real installation.
    SettingInfo{.key = setting::kDiscoveryAddress, .default_value = "discovery.vynmesh.net:1900"},
    SettingInfo{.key = setting::kRouterID, .default_value = "vyn-router-eu"},
    SettingInfo{.key = setting::kHandlerID, .default_value = "vyn-handler-eu"},
    SettingInfo{.key = setting::kMQTTAddress, .default_value = "mqtt.vynmesh.net:1883"},
    SettingInfo{.key = setting::kMQTTUsername, .default_value = ""},
    SettingInfo{.key = setting::kMQTTPassword, .default_value = "", .secret = true},
    SettingInfo{.key = setting::kAuthServer, .default_value = "https://account.vynmesh.net"},
    SettingInfo{.key = setting::kAllowInsecure, .kind = K::Bool, .default_value = "false"},
    // The current application; bound to the flags of the `devices` group.
    SettingInfo{.key = setting::kAppID},
    SettingInfo{.key = setting::kAppEUI},
    // The gateway that the uplink and join commands play.
    SettingInfo{.key = setting::kGatewayID, .default_value = "dev"},
    // Supplied when the program is built; no credential lives in the sources.
    SettingInfo{.key = setting::kGatewayToken, .default_value = VYN_DEFAULT_GATEWAY_TOKEN, .secret = true},
    // The tool's own OAuth client at the account server.
    SettingInfo{.key = setting::kOAuthClientSecret, .default_value = "qorvam", .secret = true},
    SettingInfo{.key = setting::kReleaseHost, .default_value = version::kDefaultReleaseHost},
    SettingInfo{.key = setting::kReleaseCAFile, .default_value = ""},
    SettingInfo{.key = setting::kVersion, .build = true},
    SettingInfo{.key = setting::kGitBranch, .build = true},
    SettingInfo{.key = setting::kGitCommit, .build = true},
    SettingInfo{.key = setting::kBuildDate, .build = true},
};

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const SettingInfo> KnownSettings() { return kTable; }

const SettingInfo* FindSetting(std::string_view key, std::span<const SettingInfo> table) {
  for (const SettingInfo& row : table)
    if (SameKey(row.key, key)) return &row;
  return nullptr;
}

}  // namespace vyn::util
