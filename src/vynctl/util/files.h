// Whole-file reads and atomic writes for the files vynctl keeps.
//
// A stored file is never left half-written: `WriteFileAtomic` writes a
// temporary file beside the target with the final mode, flushes it to disk
// and renames it over the target, so a reader sees the old or the new
// content and nothing in between.
#pragma once

#include <sys/types.h>

#include <string>

#include "utils/errors/result.h"

namespace vyn::util {

// The file's content. Fails with the system's text ("open PATH: No such file
// or directory"); `missing` (when given) is set when the file does not exist.
Result<std::string> ReadFile(const std::string& path, bool* missing = nullptr);

// Replaces `path` with `content`, created with `mode` (not widened by the
// umask beyond it). The directory must exist. Fails with the system's text.
errors::Error WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);

// Creates `dir` and its missing parents with `mode`; an existing directory is
// left as it is.
errors::Error MakeDirs(const std::string& dir, mode_t mode);

}  // namespace vyn::util
