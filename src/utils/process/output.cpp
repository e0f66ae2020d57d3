#include "utils/process/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "utils/files/system_error.h"

namespace vyn::process {

OutputBuffer::OutputBuffer(int fd, std::string name, bool line_buffered)
    : fd_(fd), name_(std::move(name)), line_buffered_(line_buffered) {
  pending_.reserve(kCapacity);
}

errors::Error OutputBuffer::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  if (failure_ == 0 && !pending_.empty()) {
    WriteOut(pending_.data(), pending_.size());
    pending_.clear();
  }
  if (failure_ == 0) return {};
  return files::SystemError("write", name_, failure_);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  std::lock_guard<std::mutex> lock(mu_);
  return Put(&ch, 1) ? c : traits_type::eof();
}

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  return Put(s, static_cast<size_t>(n)) ? n : 0;
}

int OutputBuffer::sync() { return Flush() ? -1 : 0; }

bool OutputBuffer::Put(const char* s, size_t n) {
  if (failure_ != 0) return false;
  if (pending_.size() + n > kCapacity) {
    if (!WriteOut(pending_.data(), pending_.size())) return false;
    pending_.clear();
    // What does not fit an empty buffer goes out at once.
    if (n >= kCapacity) return WriteOut(s, n);
  }
  pending_.append(s, n);
  if (line_buffered_ && pending_.find('\n', pending_.size() - n) != std::string::npos) {
    const bool ok = WriteOut(pending_.data(), pending_.size());
    pending_.clear();
    return ok;
  }
  return true;
}

bool OutputBuffer::WriteOut(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd_, s, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that takes nothing would repeat for ever; it counts as a
      // full device.
      failure_ = written < 0 ? errno : ENOSPC;
      pending_.clear();
      return false;
    }
    s += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

namespace {

// Never destroyed: the streams flush at exit, after static destructors.
OutputBuffer* installed = nullptr;

// A standard output or error the run was started without is held by
// /dev/null opened for reading: no file or socket that the run opens can
// take its number (and receive what is printed), and a write to it still
// fails with EBADF, as to the closed descriptor.
void HoldClosedOutputs() {
  bool closed[3] = {false, false, false};
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) closed[fd] = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
  if (!closed[STDOUT_FILENO] && !closed[STDERR_FILENO]) return;
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return;
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (closed[fd] && fd != null) ::dup2(null, fd);
  }
  if (null > STDERR_FILENO || !closed[null]) ::close(null);
}

}  // namespace

void InstallStandardOutput() {
  if (installed) return;
  HoldClosedOutputs();
  installed = new OutputBuffer(STDOUT_FILENO, "standard output", ::isatty(STDOUT_FILENO) == 1);
  std::cout.rdbuf(installed);
}

errors::Error StandardOutputError() {
  if (!installed) return {};
  return installed->Flush();
}

}  // namespace vyn::process
