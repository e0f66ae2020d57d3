#include "vynctl/util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace vyn::util {
namespace {

errors::Error SystemError(const std::string& op, const std::string& path, int err) {
  return errors::New(op + " " + path + ": " + std::strerror(err));
}

std::string Directory(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (missing) *missing = err == ENOENT;
    return SystemError("open", path, err);
  }
  std::string content;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return SystemError("read", path, err);
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

errors::Error WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  std::random_device rd;
  const std::string tmp = Directory(path) + "/." +
                          path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) +
                          ".tmp" + std::to_string(rd());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return SystemError("open", path, errno);
  // The umask may have narrowed the mode; set exactly what was asked for.
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return SystemError("write", path, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("write", path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("rename", path, err);
  }
  return {};
}

errors::Error MakeDirs(const std::string& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return errors::New("mkdir " + dir + ": not a directory");
  }
  const std::string parent = Directory(dir);
  if (parent != dir && parent != "." && parent != "/") {
    if (auto err = MakeDirs(parent, mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return SystemError("mkdir", dir, errno);
  ::chmod(dir.c_str(), mode);
  return {};
}

}  // namespace vyn::util
