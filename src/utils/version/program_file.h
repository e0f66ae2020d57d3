// The file operations that replace the program file: locating the running
// program and the renames that swap it with its successor (written durably
// by files::WriteFileAtomic).
//
// Every function returns an error value with the failing operation, the path
// and the system's reason ("rename /usr/bin/vynctl /usr/bin/vynctl.old:
// Permission denied"); none throws.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "utils/errors/result.h"

namespace vyn::version {

// The path of the running program file, symbolic links resolved; looked up
// once, at the first call. Fails when the system does not tell it.
const Result<std::string>& ExecutablePath();

// The permission bits (with set-id and sticky bits) of the file at `path`.
Result<mode_t> FileMode(const std::string& path);

// Removes the file at `path` if it is there; failures are ignored (used to
// clean up after a failed step).
void RemoveQuietly(const std::string& path);

// Renames `from` to `to`, replacing `to`.
errors::Error Rename(const std::string& from, const std::string& to);

}  // namespace vyn::version
