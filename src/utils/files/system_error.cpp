/*
 * Joins operation and path with a space and passes that subject with the errno value to
 * errors::NewSystemError.
 */
#include "utils/files/system_error.h"

#include <string>

#include "utils/errors/system.h"

namespace vyn::files {

errors::Error SystemError(std::string_view operation, std::string_view path, int code) {
  std::string subject(operation);
  subject += ' ';
  subject += path;
  return errors::NewSystemError(code, std::move(subject));
}

}  // namespace vyn::files
