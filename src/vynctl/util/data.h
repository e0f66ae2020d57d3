// Small YAML files in the data directory, such as the application file "app"
// that remembers the selected application.
//
// A file is a YAML mapping of text keys to values. It is read whole and
// written whole: keys the program does not know stay as they were, and the
// writer puts the keys in sorted order.
#pragma once

#include <map>
#include <string>

#include <yaml-cpp/yaml.h>

#include "utils/errors/errors.h"

namespace vyn::util {

using DataMap = std::map<std::string, YAML::Node>;

// The mapping in the data-directory file `name`. A missing or unreadable
// file, or one that is no YAML mapping, gives an empty map; one that cannot
// be read (no regular file, larger than 16 MiB) or expands to more than
// `kMaxYAMLNodes` values also gives a Warn line on the default logger.
DataMap ReadData(const std::string& name);

// Replaces the data-directory file `name` with `data` (mode 0644, written
// atomically). The directory is not created. Errors: "Could not generate
// configiguration file contents: %s" when the YAML cannot be made, "Could not
// write configuration file: %s" when the file cannot be written.
errors::Error WriteData(const std::string& name, const DataMap& data);

// True when `node` holds a text: a quoted scalar, or a plain one that does
// not read as a number, a boolean or null.
bool IsText(const YAML::Node& node);

}  // namespace vyn::util
