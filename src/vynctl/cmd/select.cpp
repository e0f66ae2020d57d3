// `vynctl applications select`: chooses the application (and its AppEUI)
// that later commands work on, asking on the console when the arguments do
// not settle it, and writes the choice to the application file.
#include <iostream>

#include "common/format/format.h"
#include "vynctl/cmd/applications.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/input.h"
#include "vynctl/util/session.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {
namespace {

// Prints the question and reads one decimal number; a failed scan counts as
// 0, which no row has, so the caller's range check refuses it.
int AskNumber(size_t count) {
  std::cout << "Which one do you want to use?\n";
  std::cout << format::Sprintf("Enter the number (1 - %d) > ", count) << std::flush;
  Result<long long> choice = util::ScanNumber(util::Stdin());
  if (!choice.ok()) log::Fatal(ctx, "Could not read the answer", choice.error());
  if (*choice < 1 || *choice > static_cast<long long>(count)) return -1;
  return static_cast<int>(*choice - 1);
}

void ApplicationsSelect(Invocation& c) {
  account::Account account = util::GetAccount(ctx);
  auto apps = Must(account.ListApplications(), "Could not select applications");
  const std::string wanted_id = c.args().empty() ? "" : c.args()[0];
  types::AppEUI wanted_eui;
  if (c.args().size() > 1) wanted_eui = types::ParseAppEUI(c.args()[1]).value_or(types::AppEUI());

  if (apps.empty()) {
    ctx->Info("You don't have any applications, not doing anything.");
    return;
  }

  int app_index = -1;
  if (apps.size() == 1) {
    ctx->Infof("Found one application \"%s\", selecting that one.", apps[0].ID);
    app_index = 0;
  } else {
    for (size_t i = 0; i < apps.size() && app_index < 0; ++i)
      if (apps[i].ID == wanted_id) app_index = static_cast<int>(i);
    if (app_index < 0) {
      ctx->Infof("Found %d applications:", apps.size());
      util::Table table({"", "ID", "Description"});
      for (size_t i = 0; i < apps.size(); ++i) table.AddRow({std::to_string(i + 1), apps[i].ID, apps[i].Name});
      std::cout << "\n" << table.String() << "\n";
      app_index = AskNumber(apps.size());
    }
  }
  if (app_index < 0) log::Fatal(ctx, "Invalid choice for application");
  const account::Application& app = apps[static_cast<size_t>(app_index)];

  types::AppEUI eui;
  const auto& euis = app.EUIs;
  if (euis.empty()) {
    // Nothing to choose from, so no selection is made: the device commands
    // could not work with an application without AppEUI.
    ctx->Info("You don't have any EUIs in your application");
    log::Fatal(ctx, "Invalid choice for EUI");
  } else if (euis.size() == 1) {
    ctx->Infof("Found one EUI \"%s\", selecting that one.", euis[0]);
    eui = euis[0];
  } else {
    int eui_index = -1;
    for (size_t i = 0; i < euis.size() && eui_index < 0; ++i)
      if (euis[i] == wanted_eui) eui_index = static_cast<int>(i);
    if (eui_index < 0) {
      ctx->Infof("Found %d EUIs", euis.size());
      util::Table table({"", "EUI"});
      for (size_t i = 0; i < euis.size(); ++i) table.AddRow({std::to_string(i + 1), euis[i].String()});
      std::cout << "\n" << table.String() << "\n";
      eui_index = AskNumber(euis.size());
    }
    if (eui_index < 0) log::Fatal(ctx, "Invalid choice for EUI");
    eui = euis[static_cast<size_t>(eui_index)];
  }

  util::SetApp(*ctx, app.ID, eui);
  ctx->WithFields({{"AppID", app.ID}, {"AppEUI", eui}})->Info("Updated configuration");
}

}  // namespace

Command ApplicationsSelectCommand() {
  Command select;
  select.use = "select [AppID [AppEUI]]";
  select.short_help = "select the application to use";
  select.long_help =
      "vynctl applications select can be used to select the application to use in next commands.";
  select.example =
      "$ vynctl applications select\n"
      "  INFO Found one application \"test\", selecting that one.\n"
      "  INFO Found one EUI \"70B3D57EF0000024\", selecting that one.\n"
      "  INFO Updated configuration                  AppEUI=70B3D57EF0000024 AppID=test\n";
  select.args = ArgBounds{0, 2};
  select.run = ApplicationsSelect;
  return select;
}

}  // namespace vyn::cmd
