// Typed reads of the settings registry: a value that is no value of the
// kind asked for is an error that names where it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

// Rows of integer settings that no command reads.
constexpr SettingInfo kRetries{.key = "retries", .kind = SettingKind::Int};
// Under the prefix `vynctl` this key is looked up as `VYNCTL_FROM_ENV`.
constexpr SettingInfo kFromEnv{.key = "from-env", .kind = SettingKind::Int};
constexpr SettingInfo kFromFlag{.key = "from-flag", .kind = SettingKind::Int};
constexpr SettingInfo kFromText{.key = "from-text", .kind = SettingKind::Int};
constexpr SettingInfo kFromBool{.key = "from-bool", .kind = SettingKind::Int};
constexpr SettingInfo kMissing{.key = "missing", .kind = SettingKind::Int};
constexpr SettingInfo kBad{.key = "bad", .kind = SettingKind::Int};

// The returned function owns a copy of `vars`, so it can outlive the argument. A name missing from
// the map reads as not set.
EnvLookup EnvWith(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SettingsGetInt, ABadIntegerIsAnErrorNamingItsSource) {
  const std::string file = ::testing::TempDir() + "/settings_int_" + std::to_string(::getpid()) + ".yml";
  std::ofstream(file) << "retries: 12x\n";
  struct Case {
    const char* name;
    std::function<void(Settings&)> setup;
    std::string want;
  };
  // `12x` begins with a valid number, so these cases fail unless the whole text has to parse. The
  // default case uses an empty text: an empty default counts as present and is an error, whereas
  // an empty variable would be passed over.
  const std::vector<Case> cases = {
      {"flag", [](Settings& s) { s.BindFlag(kRetries, FlagBinding(true, Value::Text("12x"))); },
       R"(invalid value "12x" of the setting "retries" from the command-line flag: not an integer)"},
      {"environment", [](Settings&) {},
       R"(invalid value "12x" of the setting "retries" from the environment variable VYNCTL_RETRIES: not an integer)"},
      {"file",
       [&file](Settings& s) {
         s.SetConfigFile(file);
         // A failed assertion leaves only this lambda. The test then goes on to `GetInt`, which
         // finds no value, returns 0 and trips the check on `n.ok()`.
         ASSERT_FALSE(s.ReadInConfig());
       },
       R"(invalid value "12x" of the setting "retries" from the configuration file )" + file + ": not an integer"},
      {"default", [](Settings& s) { s.SetDefault(kRetries, Value::Text("")); },
       R"(invalid value "" of the setting "retries" from the built-in default: not an integer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is recognized by its name, so renaming `environment` would leave it without its
    // variable.
    Settings s(EnvWith(std::string(c.name) == "environment" ? std::map<std::string, std::string>{{"VYNCTL_RETRIES", "12x"}}
                                                              : std::map<std::string, std::string>{}));
    s.SetEnvPrefix("vynctl");
    c.setup(s);
    Result<int64_t> n = s.GetInt(kRetries);
    ASSERT_FALSE(n.ok());
    EXPECT_EQ(n.error().Text(), c.want);
  }
  std::filesystem::remove(file);
}

TEST(SettingsGetInt, IntegersFromEverySourceAndTheZeroOfAMissingKey) {
  Settings s(EnvWith({{"VYNCTL_FROM_ENV", "-7"}}));
  s.SetEnvPrefix("vynctl");
  s.BindFlag(kFromFlag, FlagBinding(true, Value::Int(3)));
  s.SetDefault(kFromText, Value::Text("42"));
  s.SetDefault(kFromBool, Value::Bool(true));
  // The boolean true reads as 1, and `kMissing`, set nowhere, reads as 0 without an error.
  const std::vector<std::pair<const SettingInfo*, int64_t>> cases = {
      {&kFromEnv, -7}, {&kFromFlag, 3}, {&kFromText, 42}, {&kFromBool, 1}, {&kMissing, 0}};
  for (const auto& [row, want] : cases) {
    SCOPED_TRACE(std::string(row->key));
    Result<int64_t> n = s.GetInt(*row);
    ASSERT_TRUE(n.ok()) << n.error().Text();
    EXPECT_EQ(*n, want);
  }
  // The parser stops at once on the leading blank, at the `x` of `0x10` and at the point of `1.5`;
  // the last number exceeds 64 bits. Each pass replaces the default of the one before.
  for (const char* bad : {" 1", "1 ", "0x10", "1.5", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    s.SetDefault(kBad, Value::Text(bad));
    EXPECT_FALSE(s.GetInt(kBad).ok());
  }
}

TEST(SettingsFlags, BoundByValueAndReplacedByTheNextRun) {
  Settings s(EnvWith({}));
  {
    // The flag's own state ends with its run; the registry keeps the value.
    bool given = true;
    std::string text = "first-run";
    // Both lambdas are called during this construction and only their results are kept, so the
    // assignments below change nothing in the registry and no reference to the locals remains.
    s.BindFlag(setting::kAppID, FlagBinding([&given] { return given; }, [&text] { return Value::Text(text); }));
    given = false;
    text = "changed later";
  }
  EXPECT_EQ(s.GetString(setting::kAppID), "first-run");
  // A later run binds its own flags, and those of the earlier run are gone.
  s.ClearFlags();
  // The flag was not given, so `dev` is read only because no higher source has the key.
  s.BindFlag(setting::kGatewayID, FlagBinding(false, Value::Text("dev")));
  EXPECT_FALSE(s.IsSet(setting::kAppID));
  EXPECT_EQ(s.GetString(setting::kGatewayID), "dev");
}

}  // namespace
}  // namespace vyn::util
