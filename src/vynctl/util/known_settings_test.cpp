/*
 * Checks the settings table against itself and against the code that uses it: the lookup, the
 * hiding of settings when printing, and the registry's defaults. Most checks loop over
 * KnownSettings(), so a new row is covered without a new test. A few named rows are checked on
 * their own, since a loop cannot notice a wrong entry that is consistent with itself.
 */
#include "vynctl/util/known_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "utils/ascii/ascii.h"
#include "vynctl/util/print_config.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

TEST(KnownSettings, EveryKeyHasExactlyOneRow) {
  std::set<std::string> keys;
  for (const SettingInfo* row : KnownSettings()) {
    SCOPED_TRACE(std::string(row->key));
    EXPECT_FALSE(row->key.empty());
    // Keys are lower-cased before the insert, so two rows that differ only in case count as
    // duplicates.
    EXPECT_TRUE(keys.insert(ascii::ToLower(row->key)).second);
    // The lookup finds the first row whose key matches without regard to
    // case: any second row of the same key (in any case) is found instead
    // of itself.
    EXPECT_EQ(FindSetting(row->key), row);
    EXPECT_EQ(FindSetting(ascii::ToLower(row->key)), row);
  }
  EXPECT_EQ(FindSetting("gitcommit"), &setting::kGitCommit);
  EXPECT_EQ(FindSetting("AUTH-SERVER"), &setting::kAuthServer);
  EXPECT_EQ(FindSetting("no-such-setting"), nullptr);
}

TEST(KnownSettings, EveryDefaultIsAValueOfItsKind) {
  for (const SettingInfo* row : KnownSettings()) {
    SCOPED_TRACE(std::string(row->key));
    if (!row->default_value) continue;
    // The default goes through the same kind of text value that is converted on reading, so an Int
    // default that is no number shows up here.
    const Value text = Value::Text(std::string(*row->default_value));
    switch (row->kind) {
      case SettingKind::Bool: EXPECT_TRUE(*row->default_value == "true" || *row->default_value == "false"); break;
      case SettingKind::Int: EXPECT_TRUE(text.AsInt().has_value()); break;
      case SettingKind::Float:
      case SettingKind::Text:
      case SettingKind::TextList: break;
    }
    // The build keys are set by the program, never defaulted.
    EXPECT_FALSE(row->build);
  }
}

TEST(KnownSettings, SecretsAndBuildKeysAreNeverPrinted) {
  for (const SettingInfo* row : KnownSettings()) {
    SCOPED_TRACE(std::string(row->key));
    // The equality works both ways: a secret or build key must be hidden, and an ordinary setting
    // must not be.
    EXPECT_EQ(IsHiddenSetting(std::string(row->key)), row->secret || row->build);
  }
  // The loop above takes the secret mark from the table itself, so it would still pass if a
  // credential lost its mark. These three are therefore named.
  for (const SettingInfo* secret : {&setting::kMQTTPassword, &setting::kGatewayToken, &setting::kOAuthClientSecret}) {
    EXPECT_TRUE(secret->secret) << secret->key;
  }
  EXPECT_FALSE(IsHiddenSetting("some-file-key"));
}

TEST(KnownSettings, DefaultsGoToTheRegistryInTheirKind) {
  // The environment lookup finds nothing, so variables of the machine running the test cannot hide
  // a default.
  Settings s([](const std::string&) { return std::nullopt; });
  s.SetDefaults(KnownSettings());
  for (const SettingInfo* row : KnownSettings()) {
    SCOPED_TRACE(std::string(row->key));
    auto value = s.Get(*row);
    // Settings without a built-in default stay unset.
    ASSERT_EQ(value.has_value(), row->default_value.has_value());
    if (!value) continue;
    EXPECT_EQ(value->String(), *row->default_value);
    EXPECT_EQ(std::holds_alternative<bool>(value->data()), row->kind == SettingKind::Bool);
  }
  // Two literal values tie the test to real defaults instead of comparing the table with itself
  // only.
  EXPECT_EQ(s.GetString(setting::kRouterID), "vyn-router-eu");
  EXPECT_EQ(s.GetString(setting::kGatewayID), "dev");
}

}  // namespace
}  // namespace vyn::util
