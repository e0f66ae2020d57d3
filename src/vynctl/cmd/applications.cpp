// `vynctl applications`: add, delete, show, list and select the user's
// applications at the account server. The selection (select.cpp) and the
// collaborators (collaborators.cpp) have files of their own.
#include <iostream>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/applications.h"
#include "vynctl/cmd/collaborators.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/console.h"
#include "vynctl/util/session.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {

// All or nothing: a bad item discards the EUIs parsed before it, so a caller never works with part
// of the list.
Result<std::vector<types::AppEUI>> ParseAppEUIs(const std::vector<std::string>& items) {
  std::vector<types::AppEUI> euis;
  for (const std::string& item : items) {
    auto eui = types::ParseAppEUI(item);
    if (!eui.ok()) return eui.error();
    euis.push_back(*eui);
  }
  return euis;
}

types::AppEUI FirstEUI(const account::Application& app) {
  return app.EUIs.empty() ? types::AppEUI() : app.EUIs.front();
}


namespace {

// Reads and parses the flags before it asks for the account, so a malformed EUI is reported before
// anything is created. The steps then run in a fixed order: create, refresh the token, select.
void ApplicationsAdd(Invocation& c) {
  const std::string& id = c.args()[0];
  const std::string& description = c.args()[1];
  auto items = FlagOrFatal<std::vector<std::string>>(c, "app-eui", "Could not read app-eui options");
  auto euis = Must(ParseAppEUIs(items), "Could not read app-eui");

  account::Account account = util::GetAccount(ctx);
  account::NullableList<types::AppEUI> sent;
  // With no EUI given, `sent` stays unset instead of being assigned an empty list.
  if (!euis.empty()) sent = euis;
  auto app = Must(account.CreateApplication(id, description, sent), "Could not add application");
  // Comes after the creation has succeeded and before the skip-select return, so the token is
  // refreshed whether or not the application gets selected.
  util::ForceRefreshToken(ctx);
  ctx->Info("Added Application");

  // A flag that cannot be read counts as false, so selecting is the default. By this point the
  // application exists, and returning here leaves the earlier selection as it was.
  if (c.flags().GetBool("skip-select").value_or(false)) return;
  // A server that returns the application without any EUI still gets it
  // selected, with the empty EUI, rather than failing after the creation.
  util::SetApp(*ctx, app.ID, FirstEUI(app));
  ctx->Info("Selected Current Application");
}

// Deletes the named application or, without an argument, the selected one. The token is refreshed
// only after a deletion that succeeded.
void ApplicationsDelete(Invocation& c) {
  account::Account account = util::GetAccount(ctx);
  const std::string id = c.args().empty() ? util::GetAppID(*ctx) : c.args()[0];
  // The question names the ID, which matters most when it came from the selection and not from the
  // command line. Declining returns before any delete request is made.
  if (!util::Confirm(format::Sprintf("Are you sure you want to delete application %s?", id))) {
    ctx->Info("Not doing anything");
    return;
  }
  Must(account.DeleteApplication(id), "Could not delete application");
  util::ForceRefreshToken(ctx);
  ctx->Info("Deleted Application");
}

// Looks the application up by ID and prints the whole record to standard output, while the
// progress message goes through the logger.
void ApplicationsInfo(Invocation& c) {
  // The argument bounds allow none or one, so anything but one argument here means the selected
  // application is used.
  const std::string id = c.args().size() == 1 ? c.args()[0] : util::GetAppID(*ctx);
  account::Account account = util::GetAccount(ctx);
  auto app = Must(account.FindApplication(id), "Could not find application");
  ctx->Info("Found application");

  // The account server's texts, shown with their control characters escaped.
  using format::EscapeControlCharacters;
  std::cout << "\n";
  std::cout << "AppID:   " << EscapeControlCharacters(app.ID) << "\n";
  std::cout << "Name:    " << EscapeControlCharacters(app.Name) << "\n";
  std::cout << "\nEUIs:\n";
  for (const auto& eui : app.EUIs) std::cout << "       - " << eui.String() << "\n";
  std::cout << "\nAccess Keys:\n";
  for (const auto& key : app.AccessKeys) {
    std::cout << "       - Name: " << EscapeControlCharacters(key.Name) << "\n";
    std::cout << "         Key:  " << EscapeControlCharacters(key.Key) << "\n";
    // The rights are joined first and escaped as one string, so a control character inside any
    // single right is covered too.
    std::cout << "         Rights: " << EscapeControlCharacters(JoinRights(key.Rights, ", ")) << "\n";
  }
  // This heading is left out when there is nobody to show, unlike the EUIs and Access Keys
  // headings above, which are printed even over an empty list.
  if (!app.Collaborators.empty()) {
    std::cout << "\nCollaborators:\n";
    PrintCollaborators(app.Collaborators);
  }
  std::cout << std::flush;
}

// Fills the table while the summaries arrive and prints nothing until the listing has succeeded,
// because the heading needs the final count.
void ApplicationsList(Invocation&) {
  account::Account account = util::GetAccount(ctx);
  // Each application becomes its row as it is read; only the rows are kept.
  util::Table table({"", "ID", "Description", "EUIs", "Access Keys", "Collaborators"});
  size_t count = 0;
  // The callback captures `table` and `count` by reference, so both must outlive the call. Each
  // summary arrives as an rvalue, which lets its strings be moved into the row.
  Must(account.ListApplicationSummaries([&](account::ApplicationSummary&& app) {
    // The increment comes before the conversion, so rows are numbered from 1 and `count` ends up
    // as the number of rows: three summaries give rows 1, 2 and 3 and then "Found 3
    // applications:".
    table.AddRow({std::to_string(++count), std::move(app.ID), std::move(app.Name), std::to_string(app.EUIs.size),
                  std::to_string(app.AccessKeys.size), std::to_string(app.Collaborators.size)});
  }),
       "Could not list applications");
  if (count == 0) {
    ctx->Info("You don't have any applications");
    return;
  }
  if (count == 1) {
    ctx->Info("Found one application:");
  } else {
    ctx->Infof("Found %d applications:", count);
  }
  std::cout << "\n";
  table.Write(std::cout);
  std::cout << "\n" << std::flush;
}

}  // namespace

// The first argument of tree.Add is the path of the parent, with an empty path for the top level,
// so the subcommands repeat the group's name "applications". Each record is moved into the tree
// and must not be used afterwards.
void RegisterApplications(Tree& tree) {
  Command group;
  group.use = "applications";
  group.aliases = {"application"};
  group.short_help = "Manage applications";
  group.long_help = "vynctl applications can be used to manage applications.";
  // Set once on the group; the subcommands built in this function set no pre-run step of their
  // own.
  group.persistent_pre_run = AccountGroupPreRun;
  tree.Add("", std::move(group));

  Command add;
  add.use = "add [AppID] [Description]";
  add.short_help = "Add a new application";
  add.long_help = "vynctl applications add can be used to add a new application to your account.";
  add.example =
      "$ vynctl applications add test \"Test application\"\n"
      "  INFO Added Application\n"
      "  INFO Selected Current Application\n";
  add.flags = {
      {.name = "app-eui", .kind = FlagKind::TextList, .help = "LoRaWAN AppEUI to register with application"},
      {.name = "skip-select", .kind = FlagKind::Bool, .default_value = "false",
       .help = "Do not select this application (also adds --skip-register)"},
      // Accepted for compatibility: adding never talks to a Handler.
      {.name = "skip-register", .kind = FlagKind::Bool, .default_value = "false",
       .help = "Do not register application with the Handler"},
  };
  // ApplicationsAdd reads arguments 0 and 1 without checking how many there are, so the minimum
  // must stay at two.
  add.args = ArgBounds{2, 2};
  add.run = ApplicationsAdd;
  tree.Add("applications", std::move(add));

  Command del;
  del.use = "delete [AppID]";
  del.short_help = "Delete an application";
  del.long_help =
      "vynctl applications delete can be used to delete an application. Without an AppID it "
      "deletes the selected application.";
  // The minimum of zero is what makes the fallback to the selected application reachable.
  del.args = ArgBounds{0, 1};
  del.run = ApplicationsDelete;
  tree.Add("applications", std::move(del));

  Command info;
  info.use = "info [AppID]";
  info.short_help = "Get information about an application";
  info.long_help = "vynctl applications info can be used to info applications.";
  info.example =
      "$ vynctl applications info test\n"
      "  INFO Found application\n\n"
      "AppID:   test\n"
      "Name:    Test application\n\n"
      "EUIs:\n"
      "       - 70B3D57EF0000024\n";
  info.args = ArgBounds{0, 1};
  info.run = ApplicationsInfo;
  tree.Add("applications", std::move(info));

  Command list;
  list.use = "list";
  list.aliases = {"ls"};
  list.short_help = "List applications";
  list.long_help = "vynctl applications list can be used to list applications.";
  list.example =
      "$ vynctl applications list\n"
      "  INFO Found one application:\n\n"
      " \tID  \tDescription     \tEUIs\tAccess Keys\tCollaborators\n"
      "1\ttest\tTest application\t1   \t1          \t1            \n";
  // Extra arguments are accepted without limit, and ApplicationsList ignores its invocation
  // altogether.
  list.args = ArgBounds{0, kNoMaximum};
  list.run = ApplicationsList;
  tree.Add("applications", std::move(list));

  tree.Add("applications", ApplicationsSelectCommand());
  RegisterCollaborators(tree, "applications");
}

}  // namespace vyn::cmd
