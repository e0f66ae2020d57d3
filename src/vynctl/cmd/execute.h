// Running one command line through the command tree.
//
// The walk over the arguments settles first which command is meant: words
// name subcommands only until the first positional argument, so a later word
// that happens to name a command elsewhere in the tree stays an argument.
// Flags may stand anywhere before "--"; everything after "--" is positional.
// Then, in order: the flags are parsed, the initialisers run, the nearest
// persistent pre-run step runs, the argument bounds are checked and the run
// step runs. A command without a run step prints its help.
#pragma once

#include <string>
#include <vector>

#include "vynctl/cmd/command.h"

namespace vyn::cmd {

// The framework's own errors (unknown command or flag, a bad flag value):
// "Error: <text>" and the usage on standard error, then the text on standard
// output, exit status 255 (-1).
constexpr int kFrameworkErrorStatus = 255;

// Runs `args` (without the program name) through `tree` and returns the exit
// status. Steps that end the run with a fatal log line never return here.
// A run that would succeed but whose output standard output did not take
// ends with the fatal line "Could not write to standard output" on standard
// error (status 1).
int Execute(Tree& tree, const std::vector<std::string>& args);

}  // namespace vyn::cmd
