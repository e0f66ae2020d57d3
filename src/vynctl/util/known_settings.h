// The one table of every setting vynctl reads: its key, the kind of value,
// its built-in default and whether it is a secret or a build key. Code names
// a setting by its constant here, never by a hand-spelled text:
//
//   std::string server = util::GetString(setting::kAuthServer);
//
// The registry (settings.h) takes the defaults and kinds from this table,
// `PrintConfig` leaves out what the table marks as secret or build, and the
// root command's flags take their defaults from it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vyn::util {

namespace setting {
inline constexpr std::string_view kConfig = "config";
inline constexpr std::string_view kData = "data";
inline constexpr std::string_view kDebug = "debug";
inline constexpr std::string_view kDiscoveryAddress = "discovery-address";
inline constexpr std::string_view kRouterID = "router-id";
inline constexpr std::string_view kHandlerID = "handler-id";
inline constexpr std::string_view kMQTTAddress = "mqtt-address";
inline constexpr std::string_view kMQTTUsername = "mqtt-username";
inline constexpr std::string_view kMQTTPassword = "mqtt-password";
inline constexpr std::string_view kAuthServer = "auth-server";
inline constexpr std::string_view kAllowInsecure = "allow-insecure";
inline constexpr std::string_view kAppID = "app-id";
inline constexpr std::string_view kAppEUI = "app-eui";
inline constexpr std::string_view kGatewayID = "gateway-id";
inline constexpr std::string_view kGatewayToken = "gateway-token";
inline constexpr std::string_view kOAuthClientSecret = "oauth-client-secret";
inline constexpr std::string_view kReleaseHost = "release-host";
inline constexpr std::string_view kReleaseCAFile = "release-ca-file";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kGitBranch = "gitBranch";
inline constexpr std::string_view kGitCommit = "gitCommit";
inline constexpr std::string_view kBuildDate = "buildDate";
}  // namespace setting

// The kind of value a setting holds; a value of another kind from the
// environment or the file is converted when read, and a text that is no
// value of the kind is an error (see `Settings::GetInt`).
enum class SettingKind { Text, Bool, Int, Float, TextList };

struct SettingInfo {
  std::string_view key;
  SettingKind kind = SettingKind::Text;
  // The built-in default, in text form; none for a setting whose default is
  // its flag's or that has none.
  std::optional<std::string_view> default_value = std::nullopt;
  // Never printed nor logged (credentials).
  bool secret = false;
  // A build key, set by the program itself and shown by `version` only.
  bool build = false;
};

// Every known setting, one row each.
std::span<const SettingInfo> KnownSettings();

// The row of `key` (compared without regard to case) in `table`; null for a
// key the table does not hold.
const SettingInfo* FindSetting(std::string_view key, std::span<const SettingInfo> table = KnownSettings());

}  // namespace vyn::util
