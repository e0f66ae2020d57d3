#include "vynctl/cmd/commands.h"

#include "vynctl/cmd/help.h"
#include "vynctl/cmd/root.h"

namespace vyn::cmd {

std::unique_ptr<Tree> BuildTree(std::string* problems) {
  auto tree = std::make_unique<Tree>(RootCommand());
  tree->OnInitialize(InitConfig);
  SetSettingDefaults();
  tree->Add("", HelpCommand(*tree));
#define VYN_COMMAND_GROUP(Name) Register##Name(*tree);
#include "vynctl/cmd/commands.def"
#undef VYN_COMMAND_GROUP
  std::string missing = tree->Build();
  if (problems) *problems = missing;
  return tree;
}

}  // namespace vyn::cmd
