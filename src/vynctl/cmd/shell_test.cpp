// The built vynctl run as a subprocess: settings precedence, the
// configuration file and data directory, `config`, exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/harness/harness.h"

namespace vyn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vyn::testing::RunOptions;
using vyn::testing::Sandbox;

// Builds the expected printout line with the key right-aligned in 20 columns: "mqtt-address" has
// 12 characters and gets 8 spaces. A key may have at most 20, since the unsigned subtraction would
// wrap round. The line end makes the value match in full.
std::string Line(const std::string& key, const std::string& value) {
  return std::string(20 - key.size(), ' ') + key + ": " + value + "\n";
}

// The same file serves each case, so only arguments and environment change the outcome; a key that
// a case leaves alone must still come from the file.
TEST(ConfigCommand, PrecedenceFlagOverEnvironmentOverFile) {
  Sandbox box;
  box.WriteFile("home/.vynctl.yml", "mqtt-address: file:1883\nrouter-id: file-router\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string mqtt, router;
  };
  // Dashes in a key become underscores in the variable: router-id is read from VYNCTL_ROUTER_ID.
  const std::vector<Case> cases = {
      {"file over default", {"config"}, {}, "file:1883", "file-router"},
      {"env over file", {"config"}, {{"VYNCTL_MQTT_ADDRESS", "env:1883"}}, "env:1883", "file-router"},
      {"flag over env", {"config", "--mqtt-address", "flag:1883"}, {{"VYNCTL_MQTT_ADDRESS", "env:1883"}}, "flag:1883", "file-router"},
      {"env key with dash", {"config"}, {{"VYNCTL_ROUTER_ID", "env-router"}}, "file:1883", "env-router"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = box.Run(c.args, {.env = c.env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(Line("mqtt-address", c.mqtt)));
    EXPECT_THAT(r.out, HasSubstr(Line("router-id", c.router)));
  }
}

TEST(ConfigCommand, BuildKeysCannotBeOverriddenAndAreNotShown) {
  Sandbox box;
  box.WriteFile("home/.vynctl.yml", "version: from-file\n");
  auto r = box.Run({"config"}, {.env = {{"VYNCTL_VERSION", "from-env"}}});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, Not(HasSubstr("version")));
  // This prefix covers both attempts, from-file and from-env.
  EXPECT_THAT(r.out, Not(HasSubstr("from-")));
}

TEST(ConfigCommand, CredentialsAreNeverPrinted) {
  Sandbox box;
  box.WriteFile("home/.vynctl.yml", "gateway-token: tok-secret\noauth-client-secret: oauth-secret\n");
  auto r = box.Run({"config", "--mqtt-password", "mqtt-secret"});
  EXPECT_EQ(r.status, 0);
  // "secret" is part of all three values set above, so one word catches a leak from the file or
  // the flag.
  for (const char* hidden : {"secret", "mqtt-password", "gateway-token", "qorvam"}) {
    EXPECT_THAT(r.out, Not(HasSubstr(hidden)));
  }
  // A setting that may be shown proves that the printout took place, so the absences above mean
  // something.
  EXPECT_THAT(r.out, HasSubstr(Line("gateway-id", "dev")));
}

TEST(ConfigCommand, ConfigurationFileSearch) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool with_xdg;
    std::string shown;   // relative to the sandbox
    std::string router;  // the router-id the run sees
  };
  const std::vector<Case> cases = {
      {"yml over yaml", {"home/.vynctl.yml", "home/.vynctl.yaml"}, false, "home/.vynctl.yml", "home/.vynctl.yml"},
      {"yaml alone", {"home/.vynctl.yaml"}, false, "home/.vynctl.yaml", "home/.vynctl.yaml"},
      {"xdg first", {"config/vynctl/config.yml", "home/.vynctl.yml"}, true, "config/vynctl/config.yml", "config/vynctl/config.yml"},
      {"none, no xdg", {}, false, "home/.vynctl.yml", "vyn-router-eu"},
      {"none, xdg", {}, true, "config/vynctl/config.yml", "vyn-router-eu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    // Each file holds its own path as router-id, so the printed ID tells which file was read, such
    // as home/.vynctl.yaml.
    for (const auto& f : c.files) box.WriteFile(f, "router-id: " + f + "\n");
    RunOptions options;
    // Without this the sandbox's own XDG_CONFIG_HOME applies and the config directory is looked at
    // first.
    if (!c.with_xdg) options.env["XDG_CONFIG_HOME"] = std::nullopt;
    auto r = box.Run({"config"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr(Line("config file", (box.Root() / c.shown).string())));
    EXPECT_THAT(r.out, HasSubstr(Line("router-id", c.router)));
    // With no file present the path is still printed but nothing is read, which must not count as
    // an error.
    EXPECT_THAT(r.out, Not(HasSubstr("Error")));
  }
}

TEST(ConfigCommand, ConfigFlagIsAlwaysYAMLAndABadFileIsReportedOnce) {
  Sandbox box;
  box.WriteFile("custom.json", "handler-id: from-custom\n");
  // The content is not valid JSON, so it loads only if the extension is ignored.
  auto r = box.Run({"config", "--config", (box.Root() / "custom.json").string()});
  EXPECT_THAT(r.out, HasSubstr(Line("handler-id", "from-custom")));

  // The list is never closed, so parsing fails; the run goes on with the default handler.
  box.WriteFile("home/.vynctl.yml", "handler-id: [unclosed\n");
  r = box.Run({"config"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Error when reading config file: "));
  EXPECT_THAT(r.out, HasSubstr(Line("handler-id", "vyn-handler-eu")));
}

TEST(ConfigCommand, DataDirectorySources) {
  Sandbox box;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string want;
  };
  const std::string root = box.Root().string();
  // An empty XDG_DATA_HOME counts as unset, so the "home" row falls through to .vynctl in the home
  // directory.
  const std::vector<Case> cases = {
      {"xdg data", {"config"}, {}, root + "/data/vynctl"},
      {"xdg cache", {"config"}, {{"XDG_DATA_HOME", std::nullopt}}, root + "/cache/vynctl"},
      {"home", {"config"}, {{"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", std::nullopt}}, root + "/home/.vynctl"},
      {"flag", {"config", "--data", "/flag/dir"}, {{"VYNCTL_DATA", "/env/dir"}}, "/flag/dir"},
      {"env over xdg", {"config"}, {{"VYNCTL_DATA", "/env/dir"}}, "/env/dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = box.Run(c.args, {.env = c.env});
    EXPECT_THAT(r.out, HasSubstr(Line("data dir", c.want)));
  }
  // Written only after the loop, because the file's `data` key outranks the computed directories
  // and would spoil the XDG and home rows.
  box.WriteFile("home/.vynctl.yml", "data: /file/dir\n");
  EXPECT_THAT(box.Run({"config"}).out, HasSubstr(Line("data dir", "/file/dir")));
}

TEST(RootCommand, DebugFromTheEnvironmentOnly) {
  Sandbox box;
  auto r = box.Run({"config"}, {.env = {{"VYNCTL_DEBUG", "true"}}});
  EXPECT_EQ(r.status, 0);
  // Once by the pre-run step at Debug, once by the command at Info.
  EXPECT_THAT(r.out, HasSubstr(" DEBUG Using config:"));
  EXPECT_THAT(r.out, HasSubstr("  INFO Using config:"));

  // debug is a setting without a flag, so the parser refuses it with status 255, where a fatal
  // line gives 1.
  r = box.Run({"config", "--debug"});
  EXPECT_EQ(r.status, 255);
  // Standard output holds the bare message and nothing else; standard error has it with the
  // "Error: " prefix.
  EXPECT_EQ(r.out, "unknown flag: --debug\n");
  EXPECT_THAT(r.err, HasSubstr("Error: unknown flag: --debug"));
}

TEST(RootCommand, BooleanSettingsWrittenAsNumbers) {
  struct Case {
    std::string env;   // VYNCTL_DEBUG, when not empty
    std::string file;  // the configuration file, when not empty
    bool debug;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1", "", true},
           {"0", "", false},
           {"", "debug: 1\n", true},
           {"", "debug: 0\n", false},
       }) {
    SCOPED_TRACE(c.env + "|" + c.file);
    Sandbox box;
    if (!c.file.empty()) box.WriteFile("home/.vynctl.yml", c.file);
    RunOptions options;
    // The variable is left out when the row has none, so the file alone decides there.
    if (!c.env.empty()) options.env = {{"VYNCTL_DEBUG", c.env}};
    auto r = box.Run({"config"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // One comparison covers both directions: the debug line must appear for 1 and be absent for 0.
    EXPECT_EQ(r.out.find(" DEBUG Using config:") != std::string::npos, c.debug) << r.out;
    EXPECT_THAT(r.out, HasSubstr("  INFO Using config:"));
  }
}

TEST(RootCommand, ExitStatusesAndHelp) {
  Sandbox box;
  // A run without arguments prints the root's help and counts as success.
  auto r = box.Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("vynctl controls Vynmesh from the command line.\n\nUsage:\n  vynctl [command]"));
  // A pattern is used so that the test does not depend on how many spaces pad the command's name.
  EXPECT_THAT(r.out, ::testing::ContainsRegex("\n  config +Print the used configuration\n"));
  EXPECT_THAT(r.out, HasSubstr("      --allow-insecure             Allow insecure fallback if TLS unavailable\n"));

  r = box.Run({"config", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("vynctl config prints the configuration that is used\n\nUsage:\n  vynctl config [flags]"));

  r = box.Run({"nosuch"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "unknown command \"nosuch\" for \"vynctl\"\n");

  r = box.Run({"config", "any", "words"});  // maximum 0 means no upper bound
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Using config:"));
}

}  // namespace
}  // namespace vyn::cmd
