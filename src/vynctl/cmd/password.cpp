/*
 * Reads a secret one byte at a time with the terminal's echo off, while an EchoOff guard holds the
 * saved settings and restores them on each return after the switch.
 */
#include "vynctl/cmd/password.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "utils/errors/system.h"

#include "vynctl/util/input.h"

namespace vyn::cmd {
namespace {

// Puts the terminal's settings back however the read ends.
class EchoOff {
 public:
  EchoOff(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~EchoOff() { tcsetattr(fd_, TCSANOW, &saved_); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_;
};

}  // namespace

Result<std::string> ReadPassword(int fd) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return errors::NewSystemError(errno, "");
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  // Line mode and signals are forced on, so a terminal left in raw mode still gives line editing
  // and Ctrl-C.
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) return errors::NewSystemError(errno, "");
  EchoOff restore(fd, saved);

  std::string line;
  for (;;) {
    char ch = 0;
    ssize_t n = ::read(fd, &ch, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errors::NewSystemError(errno, "");
    // End of input after some characters counts as a finished line; a bare Enter gives an empty
    // result, not an error.
    if (n == 0) {
      if (line.empty()) return errors::New("EOF");
      break;
    }
    if (ch == '\n') break;
    if (ch == '\r') continue;
    if (line.size() == util::kMaxInputLine) return util::ErrInputTooLong();
    line += ch;
  }
  return line;
}

}  // namespace vyn::cmd
