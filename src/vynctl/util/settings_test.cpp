/*
 * Checks precedence, environment names, conversions and file handling, each on a `Settings` with a
 * lambda as its environment, so that neither the process environment nor the `Global` registry
 * plays a part. `Resolve` fills just the layers a case names and reads one key back. The file
 * cases write real YAML below the test directory, with the process ID in the path to keep parallel
 * runs apart.
 */
#include "vynctl/util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vyn::util {
namespace {

// Rows of the registry's own tests: keys in other cases, with dots, and of
// every kind, that no command reads.
constexpr SettingInfo kMixedCaseAddress{.key = "MQTT-Address"};
constexpr SettingInfo kDotted{.key = "gateway.id-x"};
// Differs from `kDotted` only in case, so both have to lead to the same variable.
constexpr SettingInfo kDottedOtherCase{.key = "Gateway.Id-X"};
constexpr SettingInfo kUpperDebug{.key = "DEBUG"};
// These rows name no kind because the getters do not look at it: the conversion follows from the
// getter called.
constexpr SettingInfo kB1{.key = "b1"}, kB2{.key = "b2"}, kI{.key = "i"}, kL{.key = "l"}, kF{.key = "f"},
    kT{.key = "t"}, kNested{.key = "nested"}, kList{.key = "list"};

struct Layers {
  // Ordered from the highest rank to the lowest, and the cases fill them by position, so a
  // reordering would change what they test. An absent layer is nullopt; an empty text is a layer
  // that is present but empty.
  std::optional<std::string> set, flag, env, file, default_value, flag_default;
};

// One registry with the key "mqtt-address" present in the layers a case asks for.
std::string Resolve(const Layers& l, const std::string& file_path) {
  std::map<std::string, std::string> env;
  if (l.env) env["VYNCTL_MQTT_ADDRESS"] = *l.env;
  // The lambda holds a copy of the map, so the map has to be filled before this line.
  Settings s([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
  if (l.set) s.Set(setting::kMQTTAddress, Value::Text(*l.set));
  if (l.flag || l.flag_default) {
    const bool changed = l.flag.has_value();
    // A binding carries one value, so when a case gives both, the given flag hides the flag
    // default.
    const std::string value = changed ? *l.flag : *l.flag_default;
    // Binds through a row in mixed case while the read below uses `setting::kMQTTAddress`, so the
    // flag cases also prove that case is ignored.
    s.BindFlag(kMixedCaseAddress, {[changed] { return changed; }, [value] { return Value::Text(value); }});
  }
  if (l.default_value) s.SetDefault(setting::kMQTTAddress, Value::Text(*l.default_value));
  if (l.file) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // `ReadInConfig` opens the file.
    std::ofstream(file_path) << "Mqtt-Address: " << *l.file << "\n";
    s.SetConfigFile(file_path);
    EXPECT_FALSE(s.ReadInConfig());
  }
  // Coming last does no harm, since sources are ranked at the read and not by the order in which
  // they were filled.
  s.SetEnvPrefix("vynctl");
  return s.GetString(setting::kMQTTAddress);
}

TEST(Settings, PrecedenceHighestFirst) {
  // The cases share this path. Each one with a file layer overwrites it, and the others never name
  // it to their registry, so leftovers have no effect.
  const std::string file = ::testing::TempDir() + "/settings_precedence_" + std::to_string(::getpid()) + ".yml";
  struct Case {
    const char* name;
    Layers layers;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"set beats all", {"set", "flag", "env", "file", "default", std::nullopt}, "set"},
      {"given flag beats env", {std::nullopt, "flag", "env", "file", "default", std::nullopt}, "flag"},
      {"env beats file", {std::nullopt, std::nullopt, "env", "file", "default", "fd"}, "env"},
      {"file beats default", {std::nullopt, std::nullopt, std::nullopt, "file", "default", "fd"}, "file"},
      {"default beats flag default", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "default", "fd"}, "default"},
      {"flag default last", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "fd"}, "fd"},
      {"empty env is unset", {std::nullopt, std::nullopt, "", "file", std::nullopt, std::nullopt}, "file"},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Resolve(c.layers, file), c.want);
  }
}

TEST(Settings, EnvironmentNamesAndAutomaticLookupOnlyAfterPrefix) {
  Settings s([](const std::string& name) -> std::optional<std::string> {
    if (name == "VYNCTL_GATEWAY_ID_X") return "from-env";
    if (name == "VYNCTL_DEBUG") return "true";
    return std::nullopt;
  });
  EXPECT_EQ(s.GetString(kDotted), "");  // no prefix yet: no lookup
  s.BindEnv(setting::kDebug);
  s.SetEnvPrefix("vynctl");
  EXPECT_EQ(s.EnvName("gateway.id-x"), "VYNCTL_GATEWAY_ID_X");
  EXPECT_EQ(s.GetString(kDottedOtherCase), "from-env");
  EXPECT_TRUE(s.GetBool(kUpperDebug));
}

TEST(Settings, ConversionsWhenRead) {
  Settings s([](const std::string&) { return std::nullopt; });
  s.SetDefault(kB1, Value::Text("True"));
  s.SetDefault(kB2, Value::Text("yes"));  // not a boolean spelling
  s.SetDefault(kI, Value::Text("42"));
  s.SetDefault(kL, Value::Text("a b  c"));
  s.SetDefault(kF, Value::Float(1e6));
  s.SetDefault(kT, Value::Bool(true));
  EXPECT_TRUE(s.GetBool(kB1));
  EXPECT_FALSE(s.GetBool(kB2));
  EXPECT_EQ(*s.GetInt(kI), 42);
  EXPECT_EQ(s.GetStringList(kL), (std::vector<std::string>{"a", "b", "c"}));
  // The default was stored as a float, so reading it as text goes through the float display, which
  // uses an exponent here.
  EXPECT_EQ(s.GetString(kF), "1e+06");
  EXPECT_EQ(s.GetString(kT), "true");
  std::vector<std::string> keys;
  for (const auto& [key, value] : s.AllValues()) keys.push_back(key);
  // The listing is sorted by key, not by insertion: `f` was set after `l` but comes first.
  EXPECT_EQ(keys, (std::vector<std::string>{"b1", "b2", "f", "i", "l", "t"}));
}

TEST(Settings, ConfigFileKindsAndErrors) {
  const std::string dir = ::testing::TempDir() + "/settings_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  Settings s([](const std::string&) { return std::nullopt; });
  std::ofstream(dir + "/kinds.yml") << "debug: true\nnested:\n  b: 2\n  a: 1\nlist: [x, y]\n";
  s.SetConfigFile(dir + "/kinds.yml");
  ASSERT_FALSE(s.ReadInConfig());
  EXPECT_TRUE(s.GetBool(setting::kDebug));
  // The file has `b` before `a`; the sorted result shows that the display does not follow the
  // file's order.
  EXPECT_EQ(s.GetString(kNested), "map[a:1 b:2]");
  EXPECT_EQ(s.GetString(kList), "[x y]");

  std::ofstream(dir + "/bad.yml") << "a: [unclosed\n";
  s.SetConfigFile(dir + "/bad.yml");
  auto err = s.ReadInConfig();
  ASSERT_TRUE(err);
  EXPECT_NE(err.Text().find("While parsing config"), std::string::npos);
  EXPECT_FALSE(s.IsSet(setting::kDebug));  // a bad file contributes nothing

  // This is valid YAML, so the error has to come from the check for a mapping and not from the
  // parser.
  std::ofstream(dir + "/scalar.yml") << "just text\n";
  s.SetConfigFile(dir + "/scalar.yml");
  EXPECT_TRUE(s.ReadInConfig());
}

}  // namespace
}  // namespace vyn::util
