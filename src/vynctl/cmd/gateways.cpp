// `vynctl gateways`: register, list, show, edit and delete the user's
// gateways at the account server and print a gateway's token.
#include "vynctl/cmd/gateways.h"

#include <cctype>
#include <iostream>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/collaborators.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/console.h"
#include "vynctl/util/location.h"
#include "vynctl/util/session.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {
namespace {

// An absent flag and one given empty text both read as empty, so the edit command cannot be used
// to blank a text setting.
std::string Text(const FlagSet& flags, const char* name) { return flags.GetString(name).value_or(""); }
// An absent flag and an explicit false read the same; only a true value asks for something.
bool Set(const FlagSet& flags, const char* name) { return flags.GetBool(name).value_or(false); }

// A public/private flag pair: private is read last, so it wins.
std::optional<bool> Visibility(const FlagSet& flags, const std::string& what) {
  // Stays empty when neither flag is true, which is distinct from false: empty asks for no change,
  // false asks for private. With `what` as "location" the flags read are "location-public" and
  // "location-private".
  std::optional<bool> v;
  if (Set(flags, (what + "-public").c_str())) v = true;
  if (Set(flags, (what + "-private").c_str())) v = false;
  return v;
}

// Deletes at once, without asking for confirmation. A failed call ends the run in Must, so the
// success line is logged only when the server accepted the deletion.
void GatewaysDelete(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
  Must(util::GetAccount(ctx).DeleteGateway(id), "Could not delete gateway");
  ctx->WithField("Gateway ID", id)->Info("Deleted gateway");
}

void GatewaysEdit(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
  // The flags are turned into edits before the account server is called, so a malformed location
  // ends the run with the gateway unchanged.
  auto edits = Must(GatewayEditsFromFlags(c.flags()), "Invalid location");
  Must(util::GetAccount(ctx).EditGateway(id, edits), "Failure editing gateway");
  ctx->WithField("Gateway ID", id)->Info("Edited gateway");
}

// Prints two blocks, the gateway's settings and then its attributes, followed by the collaborators
// if there are any. Nothing goes to standard output until the lookup has succeeded.
void GatewaysInfo(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
  auto found = util::GetAccount(ctx).FindGateway(id);
  if (!found.ok()) {
    // Attached before the fatal log so that the error names the gateway that was looked up.
    ctx = ctx->WithField("id", id);
    log::Fatal(ctx, "Could not find gateway", found.error());
  }
  // Refers into `found`, which therefore has to stay alive and unmoved until the printing is done.
  const account::Gateway& gw = *found;
  ctx->Info("Found gateway");

  std::cout << "\n";
  util::PrintKV("Gateway ID", gw.ID);
  util::PrintKV("Frequency Plan", gw.FrequencyPlan);
  // The router and the antenna location may be absent, and each is tested before use. Their rows
  // are then left out, whereas GatewaysList shows an absent location as zeros.
  if (gw.Router) util::PrintKV("Router", gw.Router->ID);
  util::PrintBool("Auto Update", gw.AutoUpdate, "on", "off");
  util::PrintKV("Owner", gw.Owner.Username);
  util::PrintBool("Owner Public", gw.OwnerPublic, "yes", "no");
  if (gw.AntennaLocation) util::PrintKV("Location", CoordinatesText(gw.AntennaLocation.get()));
  util::PrintBool("Location Public", gw.LocationPublic, "yes", "no");
  util::PrintBool("Status Public", gw.StatusPublic, "yes", "no");
  std::cout << "\n";
  const auto& a = gw.Attributes;
  util::PrintKV("Brand", a.Brand);
  util::PrintKV("Model", a.Model);
  util::PrintKV("Placement", a.Placement);
  util::PrintKV("AntennaType", a.AntennaType);
  util::PrintKV("AntennaModel", a.AntennaModel);
  util::PrintKV("Description", a.Description);
  util::PrintKV("Access Key", gw.Key);
  if (!gw.Collaborators.empty()) {
    std::cout << "\nCollaborators:\n";
    PrintCollaborators(gw.Collaborators);
  }
  std::cout << std::flush;
}

void GatewaysList(Invocation&) {
  // Each gateway becomes its row as it is read; only the rows are kept.
  util::Table table({"", "ID", "Activated", "Frequency Plan", "Coordinates"});
  size_t count = 0;
  // The callback receives each gateway as an rvalue and may move its strings into the row; the
  // location is only read. The table is printed after Must returns, so a listing that fails
  // halfway prints no partial table.
  Must(util::GetAccount(ctx).ListGateways([&](account::Gateway&& gw) {
    // Incremented before it is converted, so the rows are numbered from 1.
    table.AddRow({std::to_string(++count), std::move(gw.ID), gw.Activated ? "true" : "false",
                  std::move(gw.FrequencyPlan), CoordinatesText(gw.AntennaLocation.get())});
  }),
       "Could not list gateways");
  std::cout << "\n" << table.String() << "\n" << std::flush;
}

// The argument bounds set at registration allow two or three arguments, so the plan at index 1 is
// present and only the location needs a size test.
void GatewaysRegister(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
  const std::string& plan = c.args()[1];
  account::GatewaySettings settings;
  // Without a third argument the location stays null. With one, it is parsed before the server
  // call, so text that cannot be parsed registers nothing.
  if (c.args().size() == 3) {
    settings.AntennaLocation =
        std::make_shared<account::Location>(Must(util::ParseLocation(c.args()[2]), "Invalid location"));
  }
  auto gw = Must(util::GetAccount(ctx).RegisterGateway(id, plan, settings), "Could not register gateway");
  // Reached only after a successful registration; a failed one has already ended the run in Must,
  // with the token left as it was.
  util::ForceRefreshToken(ctx);
  ctx->WithField("Gateway ID", gw.ID)->Info("Registered Gateway");
}

void GatewaysToken(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
  // Set on the shared context before the request, so the later log lines of this command,
  // including the empty-token error, carry the ID.
  ctx = ctx->WithField("id", id);
  auto token = Must(util::GetAccount(ctx).GetGatewayToken(id), "Could not get gateway token");
  // A call can succeed and still bring back an empty token; that counts as a failure, so a blank
  // line is never printed as if it were a token.
  if (token.AccessToken.empty()) log::Fatal(ctx, "Gateway token was empty");
  ctx->Info("Got gateway token");
  // Control characters in the server's text are escaped so that the terminal shows them instead of
  // acting on them.
  std::cout << "\n" << format::EscapeControlCharacters(token.AccessToken) << "\n\n";
  // A zero expiry means that none was given, and the line is then left out.
  if (!token.Expiry.IsZero()) std::cout << "Expires " << TimeText(token.Expiry, true) << "\n\n";
  std::cout << std::flush;
}

// Leaves the default empty, so the help text shows no "(default ...)" for the flag.
Flag TextFlag(const char* name, const char* help) {
  return Flag{.name = name, .kind = FlagKind::Text, .help = help};
}
// The default is text like that of other kinds; the help printer recognises "false" as the zero
// value of a Bool flag and does not show it.
Flag BoolFlag(const char* name, const char* help) {
  return Flag{.name = name, .kind = FlagKind::Bool, .default_value = "false", .help = help};
}

}  // namespace

Result<account::GatewayEdits> GatewayEditsFromFlags(const FlagSet& flags) {
  account::GatewayEdits edits;
  // Owner and plan are copied even when empty, so in these two members empty text stands for "not
  // given". The router below is assigned only when it has text.
  edits.Owner = Text(flags, "owner");
  edits.FrequencyPlan = Text(flags, "frequency-plan");
  // Parsed only when given. A parse error returns at once and the partly filled edits are dropped.
  if (std::string location = Text(flags, "location"); !location.empty()) {
    auto parsed = util::ParseLocation(location);
    if (!parsed.ok()) return parsed.error();
    edits.AntennaLocation = *parsed;
  }
  edits.LocationPublic = Visibility(flags, "location");
  edits.StatusPublic = Visibility(flags, "status");
  edits.OwnerPublic = Visibility(flags, "owner");
  if (std::string router = Text(flags, "router"); !router.empty()) edits.Router = router;

  account::GatewayAttributes attributes;
  // Records whether at least one attribute was given, since the attributes travel as one optional
  // record and not as separate edits.
  bool any = false;
  // Copies a non-empty flag into its member and notes that something was set. An empty flag leaves
  // the member without a value, which differs from holding empty text.
  auto attribute = [&](const char* flag, std::optional<std::string>& member) {
    if (std::string v = Text(flags, flag); !v.empty()) {
      member = v;
      any = true;
    }
  };
  attribute("brand", attributes.Brand);
  attribute("model", attributes.Model);
  attribute("antenna-type", attributes.AntennaType);
  attribute("antenna-model", attributes.AntennaModel);
  attribute("description", attributes.Description);
  // With only `--brand` given, the record is sent with the brand filled and its other members
  // empty; with no attribute flag it is not set at all.
  if (any) edits.Attributes = attributes;
  return edits;
}

// A null pointer falls back to a default-constructed location, kept in a local so that the
// reference stays valid. Latitude 52.5, longitude 4.25 and altitude 10 give "(52.500000, 4.250000,
// 10)".
std::string CoordinatesText(const account::Location* location) {
  account::Location zero;
  const account::Location& l = location ? *location : zero;
  return format::Sprintf("(%f, %f, %d)", l.Latitude, l.Longitude, l.Altitude);
}

// The group is added first because the commands after it name "gateways" as their parent. Each
// command object is moved into the tree and must not be used afterwards.
void RegisterGateways(Tree& tree) {
  Command group;
  group.use = "gateways";
  group.aliases = {"gateway"};
  group.short_help = "Manage gateways";
  group.long_help = "vynctl gateways can be used to manage gateways.";
  // Set once on the group; none of the subcommands built here sets a pre-run of its own.
  group.persistent_pre_run = AccountGroupPreRun;
  tree.Add("", std::move(group));

  Command del;
  del.use = "delete [GatewayID]";
  del.short_help = "Delete a gateway";
  del.long_help = "vynctl gateways delete can be used to delete a gateway";
  del.example = "$ vynctl gateways delete test\n  INFO Deleted gateway                          Gateway ID=test\n";
  del.args = ArgBounds{1, 1};
  del.run = GatewaysDelete;
  tree.Add("gateways", std::move(del));

  Command edit;
  edit.use = "edit [GatewayID]";
  edit.short_help = "Edit a gateway";
  edit.long_help = "vynctl gateways edit can be used to edit settings of a gateway";
  edit.example =
      "$ vynctl gateways edit test --location 52.37403,4.88968 --frequency-plan EU\n"
      "  INFO Edited gateway                          Gateway ID=test\n";
  // These names must match the strings that GatewayEditsFromFlags reads. The lookups are by text,
  // so a flag renamed on one side only would still compile but its value would be ignored.
  edit.flags = {
      TextFlag("owner", "The owner of the gateway"),
      TextFlag("frequency-plan", "The frequency plan to use on the gateway"),
      TextFlag("location", "The location of the gateway"),
      BoolFlag("location-public", "Make the location of the gateway public"),
      BoolFlag("location-private", "Make the location of the gateway private"),
      BoolFlag("status-public", "Make the status of the gateway public"),
      BoolFlag("status-private", "Make the status of the gateway private"),
      BoolFlag("owner-public", "Make the owner of the gateway public"),
      BoolFlag("owner-private", "Make the owner of the gateway private"),
      TextFlag("router", "The router of the gateway"),
      TextFlag("brand", "The brand of the gateway"),
      TextFlag("model", "The model of the gateway"),
      TextFlag("antenna-type", "The antenna type of the gateway"),
      TextFlag("antenna-model", "The antenna model of the gateway"),
      TextFlag("description", "The description of the gateway"),
  };
  edit.args = ArgBounds{1, 1};
  edit.run = GatewaysEdit;
  tree.Add("gateways", std::move(edit));

  Command info;
  info.use = "info [GatewayID]";
  info.short_help = "Get info about a gateway";
  info.long_help = "vynctl gateways info can be used to get information about a gateway";
  info.args = ArgBounds{1, 1};
  info.run = GatewaysInfo;
  tree.Add("gateways", std::move(info));

  Command list;
  list.use = "list";
  list.aliases = {"ls"};
  list.short_help = "List your gateways";
  list.long_help = "vynctl gateways list can be used to list the gateways you have access to";
  list.example =
      "$ vynctl gateways list\n \tID  \tActivated\tFrequency Plan\tCoordinates\n"
      "1\ttest\ttrue\t\tUS\t\t\t\t(52.3740, 4.8896)\n";
  // Extra arguments are accepted and ignored; GatewaysList does not look at its invocation.
  list.args = ArgBounds{0, kNoMaximum};
  list.run = GatewaysList;
  tree.Add("gateways", std::move(list));

  Command reg;
  reg.use = "register [GatewayID] [FrequencyPlan] [Location]";
  reg.short_help = "Register a gateway";
  reg.long_help = "vynctl gateways register can be used to register a gateway";
  reg.example =
      "$ vynctl gateways register test US 52.37403,4.88968\n"
      "  INFO Registered gateway                          Gateway ID=test\n";
  // GatewaysRegister relies on both bounds: the minimum makes index 1 valid, and the maximum lets
  // a count of exactly three mean that a location was given.
  reg.args = ArgBounds{2, 3};
  reg.run = GatewaysRegister;
  tree.Add("gateways", std::move(reg));

  Command token;
  token.use = "token [GatewayID]";
  token.short_help = "Get the token for a gateway.";
  token.long_help = "gateways token gets a signed token for the gateway.";
  token.hidden = true;
  token.args = ArgBounds{1, 1};
  token.run = GatewaysToken;
  tree.Add("gateways", std::move(token));

  // Adds the collaborator commands under the same parent, so it has to follow the group's own
  // registration.
  RegisterCollaborators(tree, "gateways");
}

}  // namespace vyn::cmd
