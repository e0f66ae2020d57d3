#include "utils/files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/files/system_error.h"

namespace vyn::files {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

errors::Error TooLarge(const std::string& path, size_t max_size) {
  return errors::New("read " + path + ": the file is larger than " + std::to_string(max_size) +
                     " bytes");
}

// Reads `fd` to its end into `data`, failing once it holds more than
// `max_size` bytes (a file may grow while it is read).
errors::Error ReadToEnd(int fd, const std::string& path, size_t max_size, std::string& data) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("read", path, errno);
    }
    if (n == 0) return {};
    if (static_cast<size_t>(n) > max_size - data.size()) return TooLarge(path, max_size);
    data.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path, size_t max_size) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer. It changes
  // nothing for the regular files that are read below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return SystemError("open", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SystemError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return SystemError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return errors::New("read " + path + ": not a regular file");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_size) {
    return TooLarge(path, max_size);
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  if (errors::Error err = ReadToEnd(fd.get(), path, max_size, data)) return err;
  return std::optional<std::string>(std::move(data));
}

Result<std::string> ReadFile(const std::string& path, size_t max_size) {
  Result<std::optional<std::string>> content = ReadFileIfExists(path, max_size);
  if (!content.ok()) return content.error();
  if (!content->has_value()) return SystemError("open", path, ENOENT);
  return std::move(**content);
}

Result<std::string> ReadFileToEnd(const std::string& path, size_t max_size) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return SystemError("open", path, errno);
  std::string data;
  if (errors::Error err = ReadToEnd(fd.get(), path, max_size, data)) return err;
  return data;
}

}  // namespace vyn::files
