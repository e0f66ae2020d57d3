/*
 * Splits paths, creates directory chains, syncs a directory and tightens its mode. MakeDirectories
 * climbs with DirectoryOf until it meets an existing directory, then creates the levels on the way
 * back down. SyncDirectoryOf uses the same split but goes through a FileSystem, so its calls can
 * be replaced.
 */
#include "utils/files/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/files/system_error.h"

namespace vyn::files {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

errors::Error MakeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st {};
  // Any stat failure falls through, and the parent's check or mkdir then reports the reason.
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return SystemError("mkdir", dir, ENOTDIR);
  }
  const std::string parent = DirectoryOf(dir);
  // These are the values at which DirectoryOf stops climbing, so the recursion ends.
  if (parent != dir && parent != "." && parent != "/") {
    if (errors::Error err = MakeDirectories(parent, mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0) {
    // Something made the name meanwhile, or `dir` ends in a slash: for "a/b/" the parent "a/b" was
    // just created.
    if (errno == EEXIST) return {};
    return SystemError("mkdir", dir, errno);
  }
  // mkdir's mode is narrowed by the umask; a directory we made gets exactly
  // the mode asked for.
  if (::chmod(dir.c_str(), mode) != 0) return SystemError("chmod", dir, errno);
  return {};
}

errors::Error SyncDirectoryOf(const std::string& path, FileSystem& system) {
  const std::string dir = DirectoryOf(path);
  const int fd = system.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return SystemError("open", dir, errno);
  const int rc = system.Fsync(fd);
  // Close may overwrite errno, so the reason of the sync is saved first.
  const int code = errno;
  system.Close(fd);
  if (rc != 0 && code != EINVAL) return SystemError("sync", dir, code);
  return {};
}

Result<std::optional<mode_t>> TightenOwnDirectory(const std::string& dir, mode_t loose_bits,
                                                  mode_t mode) {
  struct stat st {};
  if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::optional<mode_t>();
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & loose_bits) == 0) return std::optional<mode_t>();
  if (::chmod(dir.c_str(), mode) != 0) return SystemError("chmod", dir, errno);
  // `st` was filled before the chmod, so this is the former mode.
  return std::optional<mode_t>(st.st_mode & 07777);
}

}  // namespace vyn::files
