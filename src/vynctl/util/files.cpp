/*
 * Passes vynctl's file calls on to the shared file layer; only ReadFile adds logic, turning an
 * absent file into an error.
 */
#include "vynctl/util/files.h"

#include <cerrno>

#include "utils/files/atomic_write.h"
#include "utils/files/directories.h"
#include "utils/files/read_file.h"
#include "utils/files/system_error.h"

namespace vyn::util {

Result<std::string> ReadFile(const std::string& path, bool* missing) {
  Result<std::optional<std::string>> content = files::ReadFileIfExists(path);
  // Stays false when the read itself failed, so callers can tell that from absence.
  if (missing) *missing = content.ok() && !content->has_value();
  if (!content.ok()) return content.error();
  // The layer below reports absence as success without a value.
  if (!content->has_value()) return files::SystemError("open", path, ENOENT);
  return std::move(**content);
}

errors::Error WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  return files::WriteFileAtomic(path, content, mode);
}

errors::Error MakeDirs(const std::string& dir, mode_t mode) {
  return files::MakeDirectories(dir, mode);
}

}  // namespace vyn::util
