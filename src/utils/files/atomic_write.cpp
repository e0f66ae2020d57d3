#include "utils/files/atomic_write.h"

#include <fcntl.h>

#include <cerrno>
#include <random>

#include "utils/files/directories.h"
#include "utils/files/system_error.h"
#include "utils/hex/hex.h"

namespace vyn::files {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name beside `path` (".<name>.tmp-<hex>"), created 0600 and opened
// for writing; a planted link of that name is never followed.
int CreateTemporary(FileSystem& system, const std::string& path, std::string& tmp) {
  std::random_device random;
  const std::string prefix = DirectoryOf(path) + "/." + BaseName(path) + ".tmp-";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint32_t bits = random();
    const uint8_t name[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                             static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    tmp = prefix + hex::Encode(name);
    const int fd =
        system.Open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

errors::Error WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode,
                              FileSystem& system) {
  std::string tmp;
  const int fd = CreateTemporary(system, path, tmp);
  if (fd < 0) return SystemError("open", path, errno);
  // Before the rename every failure closes the descriptor and removes the
  // temporary file, so the target keeps its old content.
  auto fail = [&](std::string_view operation, int code) {
    system.Close(fd);
    system.Unlink(tmp.c_str());
    return SystemError(operation, path, code);
  };
  // Set exactly: the mode given to open() is narrowed by the umask.
  if (system.Fchmod(fd, mode) != 0) return fail("chmod", errno);
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = system.Write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    if (n == 0) return fail("write", EIO);  // no progress: give up rather than spin
    done += static_cast<size_t>(n);
  }
  if (system.Fsync(fd) != 0) return fail("sync", errno);
  // The descriptor is released even when close reports an error.
  if (system.Close(fd) != 0) {
    const int code = errno;
    system.Unlink(tmp.c_str());
    return SystemError("close", path, code);
  }
  if (system.Rename(tmp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    system.Unlink(tmp.c_str());
    return SystemError("rename", path, code);
  }
  return SyncDirectoryOf(path, system);
}

}  // namespace vyn::files
