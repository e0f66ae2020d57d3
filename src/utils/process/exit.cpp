#include "utils/process/exit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

namespace vyn::process {

void Exit(int status) {
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    // Another thread is ending the process; its exit ends this thread too.
    for (;;) ::pause();
  }
  std::cout.flush();
  std::clog.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace vyn::process
