// The whole command tree of vynctl: the root, the `help` command and every
// group listed in commands.def.
#pragma once

#include <memory>

#include "vynctl/cmd/command.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

#define VYN_COMMAND_GROUP(Name) void Register##Name(Tree& tree);
#include "vynctl/cmd/commands.def"
#undef VYN_COMMAND_GROUP

// The tree with every command attached and `initConfig` registered. A record
// whose parent is missing is a programming error, reported in `problems`.
std::unique_ptr<Tree> BuildTree(std::string* problems);

}  // namespace vyn::cmd
