// `vynctl components` (hidden): register network components (routers,
// brokers, handlers) at the account server, show and list them, and print a
// component's token.
#include "vynctl/cmd/components.h"

#include <iostream>

#include "common/format/escape.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/collaborators.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/session.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {

std::vector<ComponentSection> ComponentSections(const std::vector<account::Component>& components,
                                                const std::optional<std::string>& type) {
  std::vector<ComponentSection> sections;
  for (const char* kind : {"router", "broker", "handler"}) {
    const std::string singular = kind;
    if (type && *type != singular && *type != singular + "s") continue;
    ComponentSection section{singular, {}};
    for (const auto& component : components)
      if (component.Type == singular) section.components.push_back(component);
    sections.push_back(std::move(section));
  }
  return sections;
}

namespace {

// The fields "type" and "id" that every line of a component command carries.
log::Logger ComponentLogger(Invocation& c) {
  return ctx->WithFields({{"type", c.args()[0]}, {"id", c.args()[1]}});
}

void ComponentsAdd(Invocation& c) {
  ctx = ComponentLogger(c);
  Must(util::GetAccount(ctx).CreateComponent(c.args()[0], c.args()[1]), "Could not add component");
  util::ForceRefreshToken(ctx);
  ctx->Info("Added network component");
}

void ComponentsInfo(Invocation& c) {
  ctx = ComponentLogger(c);
  auto component = Must(util::GetAccount(ctx).FindComponent(c.args()[0], c.args()[1]), "Could not find component");
  ctx->Info("Found network component");
  std::cout << "\n";
  std::cout << "Component ID:   " << c.args()[1] << "\n";
  std::cout << "Type:           " << c.args()[0] << "\n";
  std::cout << "Created:        " << TimeText(component.Created, false) << "\n";
  if (!component.Collaborators.empty()) {
    std::cout << "\nCollaborators:\n";
    PrintCollaborators(component.Collaborators);
  }
  std::cout << std::flush;
}

void ComponentsList(Invocation& c) {
  auto components = Must(util::GetAccount(ctx).ListComponents(), "Could not get the list of network components");
  std::optional<std::string> type;
  if (!c.args().empty()) type = c.args()[0];
  for (const auto& section : ComponentSections(components, type)) {
    const size_t n = section.components.size();
    ctx->Infof("Found %v %s", n, n == 1 ? section.type : section.type + "s");
    if (n == 0) continue;
    util::Table table({"", "Type", "ID"});
    for (size_t i = 0; i < n; ++i)
      table.AddRow({std::to_string(i), section.components[i].Type, section.components[i].ID});
    std::cout << "\n" << table.String() << "\n" << std::flush;
  }
}

void ComponentsToken(Invocation& c) {
  ctx = ComponentLogger(c);
  auto token = Must(util::GetAccount(ctx).ComponentToken(c.args()[0], c.args()[1]), "Could not get component token");
  ctx->Info("Got component token");
  std::cout << "\n" << format::EscapeControlCharacters(token) << "\n\n" << std::flush;
}

}  // namespace

void RegisterComponents(Tree& tree) {
  Command group;
  group.use = "components";
  group.aliases = {"component"};
  group.short_help = "Manage network components";
  group.long_help = "vynctl components can be used to manage the network components: routers, brokers and handlers.";
  group.hidden = true;
  group.persistent_pre_run = AccountGroupPreRun;
  tree.Add("", std::move(group));

  Command add;
  add.use = "add [Type] [ComponentID]";
  add.short_help = "Add a new network component";
  add.long_help = "vynctl components add can be used to add a new network component.";
  add.example =
      "$ vynctl components add handler test\n"
      "  INFO Added network component                 id=test type=handler\n";
  add.args = ArgBounds{2, 2};
  add.run = ComponentsAdd;
  tree.Add("components", std::move(add));

  Command info;
  info.use = "info [Type] [ComponentID]";
  info.short_help = "Get information about a network component.";
  info.long_help = "components info can be used to retrieve information about a network component.";
  info.example =
      "$ vynctl components info handler test\n"
      "  INFO Found network component                 id=test type=handler\n\n"
      "Component ID:   test\n"
      "Type:           handler\n"
      "Created:        2016-10-06 09:52:28.766 +0000 UTC\n";
  info.args = ArgBounds{2, 2};
  info.run = ComponentsInfo;
  tree.Add("components", std::move(info));

  Command list;
  list.use = "list [Type]";
  list.short_help = "List network components";
  list.long_help =
      "components list lists the network components you have access to, optionally only those of "
      "one type (router, broker or handler).";
  list.example =
      "$ vynctl components list\n"
      "  INFO Found 0 routers\n"
      "  INFO Found 0 brokers\n"
      "  INFO Found 1 handler\n\n"
      " \tType   \tID  \n"
      "0\thandler\ttest\n";
  list.args = ArgBounds{0, 1};
  list.run = ComponentsList;
  tree.Add("components", std::move(list));

  Command token;
  token.use = "token [Type] [ComponentID]";
  token.short_help = "Get the token for a network component.";
  token.long_help = "components token gets a signed token for the component.";
  token.example =
      "$ vynctl components token handler test\n"
      "  INFO Got component token                     id=test type=handler\n\n"
      "eyJhbGciOiJFUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJ2eW4ifQ.c2lnbmF0dXJl\n";
  token.args = ArgBounds{2, 2};
  token.run = ComponentsToken;
  tree.Add("components", std::move(token));

  RegisterCollaborators(tree, "components");
}

}  // namespace vyn::cmd
