#include "utils/files/system_error.h"

#include <cstring>
#include <string>

namespace vyn::files {

errors::Error SystemError(std::string_view operation, std::string_view path, int code) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(code);
  return errors::New(std::move(text));
}

}  // namespace vyn::files
