#include "utils/errors/system.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace vyn::errors {

std::string ErrnoText(int code) {
  // The GNU form: thread-safe, and it returns the text (which need not be
  // in the buffer).
  char buffer[256];
  return ::strerror_r(code, buffer, sizeof buffer);
}

Error NewSystemError(int code, std::string subject) {
  auto body = std::make_shared<SystemError>();
  body->code = code;
  body->text = subject.empty() ? ErrnoText(code) : subject + ": " + ErrnoText(code);
  body->subject = std::move(subject);
  return Error(std::move(body));
}

int ErrnoOf(const Error& err) {
  for (Error e = err; e; e = e.Cause()) {
    if (const auto* system = e.As<SystemError>()) return system->code;
  }
  return 0;
}

bool IsNotExist(const Error& err) { return ErrnoOf(err) == ENOENT; }

}  // namespace vyn::errors
