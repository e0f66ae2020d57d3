// Reading a secret from the terminal without showing it.
#pragma once

#include <string>

#include "utils/errors/result.h"

namespace vyn::cmd {

// Reads one line from the terminal on `fd` with echo switched off, and
// switches echo back on before returning. The line end is not part of the
// result. Fails with the system's error text when `fd` is no terminal, and
// with "EOF" when the input ends before anything was typed, and with the
// console's "the input line is longer than 65536 bytes" for a line beyond
// what anybody types.
Result<std::string> ReadPassword(int fd);

}  // namespace vyn::cmd
