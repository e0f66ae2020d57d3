/*
 * Defines the shared command logger and the argument count check, which clears the stored example
 * before the usage text is built, so that the printed usage omits it.
 */
#include "vynctl/cmd/context.h"

#include <iostream>

#include "utils/process/exit.h"
#include "vynctl/cmd/help.h"

namespace vyn::cmd {

log::Logger ctx = log::Noop();

void AssertArgsLength(Invocation& c, const ArgBounds& bounds) {
  if (bounds.Accepts(c.args().size())) return;
  (ctx ? ctx : log::Get())->Errorf("Invalid number of arguments to command \"%s\"", c.Path());
  std::cout << "\n" << std::flush;
  c.command().command().example.clear();
  std::cerr << UsageText(c.command()) << std::flush;
  process::Exit(1);
}

}  // namespace vyn::cmd
