// Files that hold tokens: read whole, and written so that neither a crash
// nor looser permissions of an earlier file can expose or tear them.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "utils/errors/result.h"

namespace vyn::accountutil {

// The whole content of `path`; absent (no error) when the file does not
// exist. Other failures give "open <path>: <reason>" or a read error.
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

// Replaces the content of `path` by `data`: writes a temporary file with
// `mode` in the same directory, flushes it to disk and renames it over
// `path`. The result always has `mode`, whatever an earlier file had, and an
// interrupted write leaves the old content. Fails with the system's error
// text; the temporary file is removed on failure.
errors::Error WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode);

// Creates `dir` and its missing parents with `mode`. An existing directory
// is left as it is.
errors::Error MakeDirectories(const std::string& dir, mode_t mode);

}  // namespace vyn::accountutil
