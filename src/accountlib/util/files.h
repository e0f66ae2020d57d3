// Files that hold tokens: read whole, and written so that neither a crash
// nor looser permissions of an earlier file can expose or tear them.
//
// Thin names for the one file layer of utils/files, kept for the callers of
// the account library.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "utils/errors/result.h"

namespace vyn::accountutil {

// The whole content of `path` (a regular file of at most 16 MiB); absent
// (no error) when the file does not exist. See files::ReadFileIfExists.
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

// Replaces the content of `path` by `data` with `mode`. See
// files::WriteFileAtomic.
errors::Error WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode);

// Creates `dir` and its missing parents with `mode`. An existing directory
// is left as it is.
errors::Error MakeDirectories(const std::string& dir, mode_t mode);

}  // namespace vyn::accountutil
