/*
 * Exercises path joining, the search for the configuration file and the choice of data directory.
 * Both searches get their environment from a map instead of the process, so the machine's own
 * variables cannot change a result. The configuration cases also create and remove real files,
 * since that search depends on which files exist. The data directory cases compare strings only.
 */
#include "vynctl/util/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vyn::util {
namespace {

namespace fs = std::filesystem;

// The lambda holds its own copy of the map, so the lookup stays valid after the argument is gone.
// A name missing from the map gives nullopt, while one mapped to "" gives an empty string, so a
// case can tell an unset variable from an empty one.
EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Paths, JoinCleans) {
  EXPECT_EQ(JoinPath({"/home//u/", "./x", "y"}), "/home/u/x/y");
  // The ".." cancels the "a" before it in the text alone; neither has to exist on disk.
  EXPECT_EQ(JoinPath({"a", "..", "b"}), "b");
  EXPECT_EQ(JoinPath({"", ".vynctl"}), ".vynctl");
  // There is nothing above the root, so the ".." is dropped and does not eat the "/".
  EXPECT_EQ(JoinPath({"/", ".."}), "/");
}

TEST(Paths, ConfigFileSearch) {
  const fs::path root = fs::path(::testing::TempDir()) / ("config_search_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path home = root / "home", xdg = root / "xdg";
  fs::create_directories(home);
  fs::create_directories(xdg / "vynctl");
  auto touch = [](const fs::path& p) { std::ofstream(p) << "a: b\n"; };
  struct Case {
    const char* name;
    std::vector<fs::path> files;
    std::string flag;
    bool with_xdg;
    bool with_home;
    std::string want;
  };
  const std::string yml = (home / ".vynctl.yml").string(), yaml = (home / ".vynctl.yaml").string(),
                    xdg_file = (xdg / "vynctl" / "config.yml").string(),
                    flag = (root / "flag.yml").string();
  const std::vector<Case> cases = {
      {"yml before yaml", {yml, yaml}, "", false, true, yml},
      {"yaml alone", {yaml}, "", false, true, yaml},
      {"none without xdg names yml", {}, "", false, true, yml},
      {"none with xdg names xdg", {}, "", true, true, xdg_file},
      {"xdg before home", {xdg_file, yml}, "", true, true, xdg_file},
      {"existing flag first", {flag, xdg_file, yml}, flag, true, true, flag},
      {"missing flag is passed over", {yml}, flag, false, true, yml},
      {"no home, no xdg", {}, "", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All four candidates go first, so that a file left by the previous case cannot win this one.
    // Removing a file that is not there is no error.
    for (const auto& f : {fs::path(yml), fs::path(yaml), fs::path(xdg_file), fs::path(flag)})
      fs::remove(f);
    for (const auto& f : c.files) touch(f);
    std::map<std::string, std::string> vars;
    if (c.with_xdg) vars["XDG_CONFIG_HOME"] = xdg.string();
    if (c.with_home) vars["HOME"] = home.string();
    vars["XDG_DATA_HOME"] = "";  // irrelevant here
    EXPECT_EQ(GetConfigFile(c.flag, FakeEnv(vars)), c.want);
  }
}

TEST(Paths, DataDirectorySearch) {
  struct Case {
    const char* name;
    std::string setting;
    std::map<std::string, std::string> env;
    std::string want;
  };
  // An empty XDG_DATA_HOME counts as unset: with XDG_CACHE_HOME at "/c" the answer is "/c/vynctl",
  // not "/vynctl".
  const std::vector<Case> cases = {
      {"setting wins", "/d", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d"},
      {"xdg data", "", {{"XDG_DATA_HOME", "/x"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/x/vynctl"},
      {"empty xdg data is skipped", "", {{"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "/c"}}, "/c/vynctl"},
      {"home", "", {{"HOME", "/h/"}}, "/h/.vynctl"},
      {"nothing", "", {}, ".vynctl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataDirFor(c.setting, FakeEnv(c.env)), c.want);
  }
}

}  // namespace
}  // namespace vyn::util
