/*
 * Works out where the configuration file and the data directory are, from a flag or setting first
 * and environment variables after it. The lookups take the environment as a function and only
 * return paths; DataDirInUse is the one that may change the disk, by tightening the directory's
 * mode. An environment variable that is set but empty counts as unset throughout.
 */
#include "vynctl/util/paths.h"

#include <sys/stat.h>

#include <vector>

#include "common/log/log.h"
#include "utils/files/directories.h"

namespace vyn::util {
namespace {

std::string NonEmptyEnv(const EnvLookup& env, const std::string& name) {
  auto v = env(name);
  return v ? *v : std::string();
}

}  // namespace

// Joins the non-empty parts and tidies the result by text alone, without looking at the disk. "/a"
// with "../../b" gives "/b", since nothing lies above the root, while "a" with "../../b" gives
// "../b".
std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += "/";
    joined += p;
  }
  if (joined.empty()) return "";
  const bool absolute = joined[0] == '/';
  std::vector<std::string> kept;
  size_t pos = 0;
  while (pos <= joined.size()) {
    size_t next = joined.find('/', pos);
    if (next == std::string::npos) next = joined.size();
    std::string part = joined.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." removes the name before it, but not an earlier "..", which already stands for a
      // directory further up.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
  // Names that cancel out, as in "a/..", leave the current directory.
  if (out.empty()) return ".";
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string GetConfigFile(std::string_view flag_value, const EnvLookup& env) {
  const std::string xdg = NonEmptyEnv(env, "XDG_CONFIG_HOME");
  const std::string home = NonEmptyEnv(env, "HOME");
  const std::string xdg_file = xdg.empty() ? "" : JoinPath({xdg, "vynctl", "config.yml"});
  const std::string home_yml = home.empty() ? "" : JoinPath({home, ".vynctl.yml"});
  const std::string home_yaml = home.empty() ? "" : JoinPath({home, ".vynctl.yaml"});
  for (const std::string& candidate :
       {std::string(flag_value), xdg_file, home_yml, home_yaml}) {
    // A file named by the flag that does not exist is passed over and the standard places are
    // tried.
    if (!candidate.empty() && PathExists(candidate)) return candidate;
  }
  // With no file found, this is the preferred place for one; it is empty when neither variable is
  // set.
  return xdg.empty() ? home_yml : xdg_file;
}

std::string DataDirFor(std::string_view data_setting, const EnvLookup& env) {
  // The setting is returned as written, without the tidying that JoinPath does.
  if (!data_setting.empty()) return std::string(data_setting);
  if (auto xdg = NonEmptyEnv(env, "XDG_DATA_HOME"); !xdg.empty()) return JoinPath({xdg, "vynctl"});
  if (auto xdg = NonEmptyEnv(env, "XDG_CACHE_HOME"); !xdg.empty())
    return JoinPath({xdg, "vynctl"});
  const std::string home = NonEmptyEnv(env, "HOME");
  return home.empty() ? ".vynctl" : JoinPath({home, ".vynctl"});
}

std::string GetDataDir() { return DataDirFor(GetString(setting::kData)); }

std::string DataDirInUse() {
  const std::string dir = GetDataDir();
  // Others who may write in the directory may replace the token file.
  Result<std::optional<mode_t>> was = files::TightenOwnDirectory(dir, 022, 0700);
  // A failure is only logged, and the directory is still returned for use.
  if (!was.ok()) {
    log::Get()->WithError(was.error())->Warnf("Could not restrict the data directory %s to its owner", dir);
  } else if (was->has_value()) {
    log::Get()->Warnf("The data directory %s could be changed by other users (mode %04o): restricted it to mode 0700",
                      dir, static_cast<unsigned>(**was));
  }
  return dir;
}

}  // namespace vyn::util
