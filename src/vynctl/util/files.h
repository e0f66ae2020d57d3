// Whole-file reads and atomic writes for the files vynctl keeps.
//
// Thin names for the one file layer of utils/files (bounded reads of regular
// files, atomic and durable writes, the directory maker).
#pragma once

#include <sys/types.h>

#include <string>

#include "utils/errors/result.h"

namespace vyn::util {

// The file's content (a regular file of at most 16 MiB). Fails with the
// system's text ("open PATH: No such file or directory"); `missing` (when
// given) is set when the file does not exist.
Result<std::string> ReadFile(const std::string& path, bool* missing = nullptr);

// Replaces `path` with `content` with exactly `mode`. The directory must
// exist. See files::WriteFileAtomic.
errors::Error WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);

// Creates `dir` and its missing parents with `mode`; an existing directory is
// left as it is.
errors::Error MakeDirs(const std::string& dir, mode_t mode);

}  // namespace vyn::util
