/*
 * Wraps the system calls used to find, inspect, remove and rename the program file, turning errno
 * into error values. Only the path lookup keeps state: its first result, good or bad, is held for
 * the life of the process.
 */
#include "utils/version/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/format/format.h"
#include "utils/errors/system.h"
#include "utils/files/system_error.h"

namespace vyn::version {
const Result<std::string>& ExecutablePath() {
  // /proc/self/exe follows the file when it is renamed, so the first call must come before any
  // rename for the original path to be kept.
  static const Result<std::string> path = []() -> Result<std::string> {
    std::string buffer(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return files::SystemError("readlink", "/proc/self/exe", errno);
    // readlink cuts a long path without an error, so a full buffer may hold only part of it; at
    // most 4095 bytes are accepted.
    if (size_t(n) >= buffer.size()) return errors::New("readlink /proc/self/exe: path too long");
    buffer.resize(size_t(n));
    return buffer;
  }();
  return path;
}

Result<mode_t> FileMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return files::SystemError("stat", path, errno);
  // Masks out the file type: 0100755 becomes 0755.
  return mode_t(st.st_mode & 07777);
}

void RemoveQuietly(const std::string& path) { unlink(path.c_str()); }

errors::Error Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    // Saved first, as formatting the message could change errno.
    const int code = errno;
    return errors::NewSystemError(code, format::Sprintf("rename %s %s", from, to));
  }
  return {};
}

}  // namespace vyn::version
