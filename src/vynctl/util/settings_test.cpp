#include "vynctl/util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vyn::util {
namespace {

struct Layers {
  std::optional<std::string> set, flag, env, file, default_value, flag_default;
};

// One registry with the key "mqtt-address" present in the layers a case asks for.
std::string Resolve(const Layers& l, const std::string& file_path) {
  std::map<std::string, std::string> env;
  if (l.env) env["VYNCTL_MQTT_ADDRESS"] = *l.env;
  Settings s([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
  if (l.set) s.Set("mqtt-address", Value::Text(*l.set));
  if (l.flag || l.flag_default) {
    const bool changed = l.flag.has_value();
    const std::string value = changed ? *l.flag : *l.flag_default;
    s.BindFlag("MQTT-Address", {[changed] { return changed; }, [value] { return Value::Text(value); }});
  }
  if (l.default_value) s.SetDefault("mqtt-address", Value::Text(*l.default_value));
  if (l.file) {
    std::ofstream(file_path) << "Mqtt-Address: " << *l.file << "\n";
    s.SetConfigFile(file_path);
    EXPECT_FALSE(s.ReadInConfig());
  }
  s.SetEnvPrefix("vynctl");
  return s.GetString("mqtt-address");
}

TEST(Settings, PrecedenceHighestFirst) {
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
  EXPECT_EQ(s.GetString("gateway.id-x"), "");  // no prefix yet: no lookup
  s.BindEnv("debug");
  s.SetEnvPrefix("vynctl");
  EXPECT_EQ(s.EnvName("gateway.id-x"), "VYNCTL_GATEWAY_ID_X");
  EXPECT_EQ(s.GetString("Gateway.Id-X"), "from-env");
  EXPECT_TRUE(s.GetBool("DEBUG"));
}

TEST(Settings, ConversionsWhenRead) {
  Settings s([](const std::string&) { return std::nullopt; });
  s.SetDefault("b1", Value::Text("True"));
  s.SetDefault("b2", Value::Text("yes"));  // not a boolean spelling
  s.SetDefault("i", Value::Text("42"));
  s.SetDefault("l", Value::Text("a b  c"));
  s.SetDefault("f", Value::Float(1e6));
  s.SetDefault("t", Value::Bool(true));
  EXPECT_TRUE(s.GetBool("b1"));
  EXPECT_FALSE(s.GetBool("b2"));
  EXPECT_EQ(*s.GetInt("i"), 42);
  EXPECT_EQ(s.GetStringList("l"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(s.GetString("f"), "1e+06");
  EXPECT_EQ(s.GetString("t"), "true");
  EXPECT_EQ(s.AllKeys(), (std::vector<std::string>{"b1", "b2", "f", "i", "l", "t"}));
}

TEST(Settings, ConfigFileKindsAndErrors) {
  const std::string dir = ::testing::TempDir() + "/settings_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  Settings s([](const std::string&) { return std::nullopt; });
  std::ofstream(dir + "/kinds.yml") << "debug: true\nnested:\n  b: 2\n  a: 1\nlist: [x, y]\n";
  s.SetConfigFile(dir + "/kinds.yml");
  ASSERT_FALSE(s.ReadInConfig());
  EXPECT_TRUE(s.GetBool("debug"));
  EXPECT_EQ(s.GetString("nested"), "map[a:1 b:2]");
  EXPECT_EQ(s.GetString("list"), "[x y]");

  std::ofstream(dir + "/bad.yml") << "a: [unclosed\n";
  s.SetConfigFile(dir + "/bad.yml");
  auto err = s.ReadInConfig();
  ASSERT_TRUE(err);
  EXPECT_NE(err.Text().find("While parsing config"), std::string::npos);
  EXPECT_FALSE(s.IsSet("debug"));  // a bad file contributes nothing

  std::ofstream(dir + "/scalar.yml") << "just text\n";
  s.SetConfigFile(dir + "/scalar.yml");
  EXPECT_TRUE(s.ReadInConfig());
}

}  // namespace
}  // namespace vyn::util
