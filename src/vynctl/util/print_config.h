// `PrintConfig`: shows the configuration in use, as `vynctl config` does and
// as a debug run does before its command.
#pragma once

#include "common/log/log.h"

namespace vyn::util {

// Settings whose values are never printed: the build keys (shown by
// `version`) and the credentials, as the table of known settings marks them.
bool IsHiddenSetting(const std::string& key);

// Logs "Using config:" (Debug when `debug`, else Info), then prints on
// standard output an empty line, the configuration file and the data
// directory, an empty line, one "%20s: %v" line per setting the registry
// holds (credentials left out) and an empty line.
void PrintConfig(log::Interface& logger, bool debug);

}  // namespace vyn::util
