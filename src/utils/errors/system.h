// Errors of system calls: the errno value is kept in the error, so callers
// decide by value ("does the file not exist?"), never by the system's text,
// and every errno text of the tool is built here.
//
//   if (::unlink(path.c_str()) != 0) return errors::NewSystemError(errno, "remove " + path);
//   ...
//   if (errors::IsNotExist(err)) { ... the file was not there ... }
//
// Take errno at once after the failed call: anything called in between (a
// path computed, a line logged) may change it.
#pragma once

#include <string>

#include "utils/errors/errors.h"

namespace vyn::errors {

// The system's text for an errno value ("No such file or directory").
std::string ErrnoText(int code);

struct SystemError : ErrorData {
  // What failed, such as "open /home/u/.vynctl/app"; may be empty.
  std::string subject;
  int code = 0;
  // "<subject>: <reason>", or the reason alone without a subject.
  std::string text;
  std::string Text() const override { return text; }
};

// The error of a call that failed with errno `code`.
Error NewSystemError(int code, std::string subject);

// The errno value of the first system error among `err` and its causes; 0
// when there is none.
int ErrnoOf(const Error& err);

// True when `err` or a cause is a system error of a missing file (ENOENT).
bool IsNotExist(const Error& err);

}  // namespace vyn::errors
