#include "vynctl/util/known_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "vynctl/util/print_config.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

TEST(KnownSettings, EveryKeyHasExactlyOneRow) {
  for (const SettingInfo& row : KnownSettings()) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_FALSE(row.key.empty());
    // The lookup finds the first row whose key matches without regard to
    // case: any second row of the same key (in any case) is found instead
    // of itself.
    EXPECT_EQ(FindSetting(row.key), &row);
  }
  EXPECT_EQ(FindSetting("gitcommit"), FindSetting(setting::kGitCommit));
  EXPECT_EQ(FindSetting("AUTH-SERVER"), FindSetting(setting::kAuthServer));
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
    EXPECT_EQ(IsHiddenSetting(std::string(row.key)), row.secret || row.build);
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
