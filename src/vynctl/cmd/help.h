// Help and usage texts, made from the command records, and the `help`
// command.
//
// The help of a command is its long help (else its short help), an empty
// line and its usage; the usage lists the use line, aliases, the example,
// the visible subcommands and the flags. Hidden commands are left out of the
// listings but still have help of their own.
#pragma once

#include <string>

#include "vynctl/cmd/command.h"

namespace vyn::cmd {

std::string UsageText(const Node& node);
std::string HelpText(const Node& node);

// The record of `help [command]`: prints the help of the command named by
// its arguments, or "Unknown help topic" and the root's usage.
Command HelpCommand(Tree& tree);

}  // namespace vyn::cmd
