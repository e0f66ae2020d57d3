/*
 * Passes each call and its result through to the function of the same name in files::, adding no
 * checks, so a change of behaviour there reaches the callers of these names directly.
 */
#include "accountlib/util/files.h"

#include "utils/files/atomic_write.h"
#include "utils/files/directories.h"
#include "utils/files/read_file.h"

namespace vyn::accountutil {

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path) {
  return files::ReadFileIfExists(path);
}

errors::Error WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode) {
  return files::WriteFileAtomic(path, data, mode);
}

errors::Error MakeDirectories(const std::string& dir, mode_t mode) {
  return files::MakeDirectories(dir, mode);
}

}  // namespace vyn::accountutil
