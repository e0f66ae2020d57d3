// Where vynctl finds its configuration file and keeps its data.
//
// The configuration file is the first existing one of: the `config` setting,
// $XDG_CONFIG_HOME/vynctl/config.yml, $HOME/.vynctl.yml, $HOME/.vynctl.yaml;
// when none exists, the XDG candidate (or $HOME/.vynctl.yml without XDG) is
// still named, so `vynctl config` shows where the file would be read from.
//
// The data directory is the `data` setting, else $XDG_DATA_HOME/vynctl, else
// $XDG_CACHE_HOME/vynctl, else $HOME/.vynctl (".vynctl" without HOME). It is
// not created here; whoever first writes a secret into it creates it 0700.
// One that already exists is restricted to 0700 when it is used
// (`DataDirInUse`).
#pragma once

#include <string>
#include <string_view>

#include "vynctl/util/settings.h"

namespace vyn::util {

// Joins path parts with "/" and cleans the result of duplicate separators,
// "." parts and ".." parts where they can be resolved lexically. Empty parts
// are skipped; an empty result is "" (not ".").
std::string JoinPath(std::initializer_list<std::string_view> parts);

// True when a file status can be had for `path` (false for "").
bool PathExists(const std::string& path);

// The configuration file to read (see above). `flag_value` is the `config`
// setting as the registry knows it before the file is read.
std::string GetConfigFile(std::string_view flag_value, const EnvLookup& env = ProcessEnv);

// The data directory for the `data` setting value `data_setting`.
std::string DataDirFor(std::string_view data_setting, const EnvLookup& env = ProcessEnv);
// The data directory of this run, computed anew from the `data` setting of
// the process-wide registry at every call.
std::string GetDataDir();
// The data directory of this run, about to be used for reading or writing
// its files: a directory of this user that others may write in is first
// restricted to mode 0700, with a Warn line on the default logger.
std::string DataDirInUse();

}  // namespace vyn::util
