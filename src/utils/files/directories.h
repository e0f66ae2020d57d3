// Directories that hold the tool's files: naming the directory of a path,
// creating a directory with its parents, making finished renames in it
// durable, and narrowing the mode of a directory that is open to others.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "utils/errors/result.h"
#include "utils/files/file_system.h"

namespace vyn::files {

// The directory part of `path`: "." for a bare name, "/" for "/name".
std::string DirectoryOf(const std::string& path);

// Creates `dir` and its missing parents, each with exactly `mode` (the umask
// does not narrow it). An existing directory is left as it is; an existing
// file of that name fails with "mkdir <dir>: Not a directory".
errors::Error MakeDirectories(const std::string& dir, mode_t mode);

// Flushes the entries of the directory that holds `path` to disk, so that
// a finished rename survives a crash. Fails with "open <dir>: <reason>" or
// "sync <dir>: <reason>"; a file system that cannot sync directories at all
// (EINVAL) is no failure.
errors::Error SyncDirectoryOf(const std::string& path, FileSystem& system = RealFileSystem());

// When `dir` is a directory of this process's user whose mode has any of
// `loose_bits`, sets its mode to `mode` and returns the mode it had. Returns
// nothing when there is no such directory, it belongs to another user, or
// its mode is tight enough. Fails with "chmod <dir>: <reason>".
Result<std::optional<mode_t>> TightenOwnDirectory(const std::string& dir, mode_t loose_bits,
                                                  mode_t mode);

}  // namespace vyn::files
