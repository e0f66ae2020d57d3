#include "vynctl/util/known_settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "vynctl/util/print_config.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

TEST(KnownSettings, EveryKeyHasExactlyOneRow) {
  std::set<std::string> seen;
  for (const SettingInfo& row : KnownSettings()) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_FALSE(row.key.empty());
    // Keys are compared without regard to case, so two rows may not differ in case only.
    EXPECT_TRUE(seen.insert(Lower(row.key)).second);
    EXPECT_EQ(FindSetting(row.key), &row);
    EXPECT_EQ(FindSetting(Lower(row.key)), &row);
  }
  EXPECT_EQ(FindSetting("no-such-setting"), nullptr);
}

TEST(KnownSettings, HoldsEveryKeyTheCommandsRead) {
  // The root flags, the settings of the connections, devices, MQTT and
  // gateway commands, the build keys and the tool's own keys.
  for (const char* key : {"config", "data", "debug", "discovery-address", "router-id", "handler-id", "mqtt-address",
                          "mqtt-username", "mqtt-password", "auth-server", "allow-insecure", "app-id", "app-eui",
                          "gateway-id", "gateway-token", "oauth-client-secret", "release-host", "release-ca-file",
                          "version", "gitBranch", "gitCommit", "buildDate"}) {
    SCOPED_TRACE(key);
    EXPECT_NE(FindSetting(key), nullptr);
  }
}

TEST(KnownSettings, SecretsAndBuildKeysAreNeverPrinted) {
  for (const SettingInfo& row : KnownSettings()) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_EQ(IsHiddenSetting(Lower(row.key)), row.secret || row.build);
  }
  for (const char* secret : {"mqtt-password", "gateway-token", "oauth-client-secret"}) {
    EXPECT_TRUE(FindSetting(secret)->secret) << secret;
  }
  EXPECT_FALSE(IsHiddenSetting("some-file-key"));
}

TEST(KnownSettings, DefaultsGoToTheRegistryInTheirKind) {
  Settings s([](const std::string&) { return std::nullopt; });
  s.SetDefaults(KnownSettings());
  EXPECT_EQ(s.GetString(setting::kRouterID), "vyn-router-eu");
  EXPECT_EQ(s.GetString(setting::kGatewayID), "dev");
  auto insecure = s.Get(setting::kAllowInsecure);
  ASSERT_TRUE(insecure.has_value());
  EXPECT_TRUE(std::holds_alternative<bool>(insecure->data()));
  // Settings without a built-in default stay unset.
  EXPECT_FALSE(s.IsSet(setting::kConfig));
  EXPECT_FALSE(s.IsSet(setting::kAppID));
}

}  // namespace
}  // namespace vyn::util
