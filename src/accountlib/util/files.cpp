#include "accountlib/util/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/format/format.h"

namespace vyn::accountutil {
namespace {

errors::Error SystemError(std::string_view op, const std::string& path, int err) {
  return errors::New(format::Sprintf("%s %s: %s", std::string(op), path, std::strerror(err)));
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return SystemError("open", path, errno);
  }
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return SystemError("read", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(data));
}

errors::Error WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode) {
  std::string tmpl = DirectoryOf(path) + "/." + path.substr(path.rfind('/') + 1) + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600, so the data is never readable
  // by others, not even for a moment.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return SystemError("open", path, errno);
  const std::string tmp(name.data());
  auto fail = [&](std::string_view op, int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return SystemError(op, path, err);
  };
  if (::fchmod(fd, mode) != 0) return fail("chmod", errno);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("close", path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("rename", path, err);
  }
  return errors::Error();
}

errors::Error MakeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return errors::Error();
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return errors::Error();
    return SystemError("mkdir", dir, ENOTDIR);
  }
  const std::string parent = DirectoryOf(dir);
  if (parent != dir && parent != "." && parent != "/") {
    if (errors::Error err = MakeDirectories(parent, mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return SystemError("mkdir", dir, errno);
  return errors::Error();
}

}  // namespace vyn::accountutil
