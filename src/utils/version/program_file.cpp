#include "utils/version/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/format/format.h"

namespace vyn::version {
namespace {

errors::Error SystemError(std::string_view operation, std::string_view path, int code) {
  return errors::New(format::Sprintf("%s %s: %s", operation, path, std::strerror(code)));
}

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

const Result<std::string>& ExecutablePath() {
  static const Result<std::string> path = []() -> Result<std::string> {
    std::string buffer(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return SystemError("readlink", "/proc/self/exe", errno);
    if (size_t(n) >= buffer.size()) return errors::New("readlink /proc/self/exe: path too long");
    buffer.resize(size_t(n));
    return buffer;
  }();
  return path;
}

Result<mode_t> FileMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return SystemError("stat", path, errno);
  return mode_t(st.st_mode & 07777);
}

errors::Error WriteFileDurably(const std::string& path, std::string_view content, mode_t mode) {
  // A leftover file (or a planted link) of that name is removed first, and
  // O_EXCL then makes sure we write a fresh file of our own.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return SystemError("remove", path, errno);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return SystemError("open", path, errno);

  auto fail = [&](std::string_view operation, int code) {
    close(fd);
    unlink(path.c_str());
    return SystemError(operation, path, code);
  };
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    done += size_t(n);
  }
  // Set explicitly: the mode given to open() is narrowed by the umask.
  if (fchmod(fd, mode) != 0) return fail("chmod", errno);
  if (fsync(fd) != 0) return fail("sync", errno);
  if (close(fd) != 0) {
    int code = errno;
    unlink(path.c_str());
    return SystemError("close", path, code);
  }
  return {};
}

void RemoveQuietly(const std::string& path) { unlink(path.c_str()); }

errors::Error Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return errors::New(format::Sprintf("rename %s %s: %s", from, to, std::strerror(errno)));
  }
  return {};
}

errors::Error SyncParentDirectory(const std::string& path) {
  std::string dir = ParentDirectory(path);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemError("open", dir, errno);
  int rc = fsync(fd);
  int code = errno;
  close(fd);
  if (rc != 0) return SystemError("sync", dir, code);
  return {};
}

}  // namespace vyn::version
