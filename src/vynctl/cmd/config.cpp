// `vynctl config`: prints the configuration that is used.
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/util/print_config.h"

namespace vyn::cmd {

void RegisterConfig(Tree& tree) {
  Command config;
  config.use = "config";
  config.short_help = "Print the used configuration";
  config.long_help = "vynctl config prints the configuration that is used";
  config.args = ArgBounds{0, kNoMaximum};
  config.run = [](Invocation&) { util::PrintConfig(*ctx, false); };
  tree.Add("", std::move(config));
}

}  // namespace vyn::cmd
