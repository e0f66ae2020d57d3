// The one form of a failed file operation: "<operation> <path>: <reason>",
// the reason being the system's text for an errno value
// ("open /home/u/.vynctl/app: Permission denied"). The error keeps the
// errno value: `errors::IsNotExist(err)` tells a missing file
// (utils/errors/system.h).
#pragma once

#include <string_view>

#include "utils/errors/errors.h"

namespace vyn::files {

errors::Error SystemError(std::string_view operation, std::string_view path, int code);

}  // namespace vyn::files
