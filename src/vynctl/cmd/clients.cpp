// `vynctl clients` (hidden): request, list, edit and delete the OAuth clients
// the user owns at the account server.
#include "vynctl/cmd/clients.h"

#include <algorithm>
#include <iostream>

#include "accountlib/util/client.h"
#include "accountlib/util/curl_transport.h"
#include "common/format/format.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/console.h"
#include "vynctl/util/session.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {

// Rejected is tested first, so a client with both flags set shows as "Rejected". Pending is no
// flag of its own but the absence of both.
std::string ClientStatus(const account::OAuthClient& client) {
  if (client.Rejected) return "Rejected";
  if (client.Accepted) return "Accepted";
  return "Pending";
}

// Takes the list by value because it sorts it; a caller that is done with its list can move it in,
// as ClientsList does.
std::string ClientsTable(std::vector<account::OAuthClient> clients) {
  // The stable sort keeps clients with equal names in the order in which they were passed in.
  std::stable_sort(clients.begin(), clients.end(),
                   [](const auto& a, const auto& b) { return a.Name < b.Name; });
  util::Table table({"Name", "URI", "Secret", "Scope", "Grants", "Status"});
  for (const auto& client : clients) {
    // Scope and Grants may be absent; both then print just as an empty list does, so the table
    // does not tell the two cases apart.
    table.AddRow({client.Name, client.URI, client.Secret, format::Sprintf("%v", client.Scope.value_or(std::vector<std::string>{})),
                  format::Sprintf("%v", client.Grants.value_or(std::vector<std::string>{})), ClientStatus(client)});
  }
  return table.String();
}

// Sends one GET request to the callback with a made-up code and state, and logs the outcome
// itself, so the caller only needs the bool. For a URI ending in /callback the request goes to
// /callback?code=test&state=test.
bool TestCallbackURI(const std::string& uri) {
  const std::string query = "?code=test&state=test";
  ctx->Info("Testing Callback URI: " + uri + query);
  accountutil::Client client(accountutil::DefaultTransport());
  accountutil::Request request;
  request.method = "GET";
  request.url = uri + query;
  auto response = client.Do(std::move(request));
  // An error here means there is no response to look at, so this check must stay ahead of the read
  // of the status code.
  if (!response.ok()) {
    ctx->WithError(response.error())->Error("Callback URI test failed.");
    return false;
  }
  const int status = response->status_code;
  if (status == 404) {
    ctx->Error("Callback URI was not found (404)");
    return false;
  }
  // Only 404 and codes from 500 up count as failures. A callback that answers 400 because it does
  // not accept the made-up code still passes, since it was reached and did answer.
  if (status >= 500) {
    ctx->Errorf("Callback URI errored (%d)", status);
    return false;
  }
  ctx->Infof("Callback URI seems to be reachable (returned %d)", status);
  return true;
}

namespace {

// Deletes by name without asking for confirmation.
void ClientsDelete(Invocation& c) {
  const std::string& name = c.args()[0];
  // Replaces the shared `ctx`, so the messages logged through it from here on, failures included,
  // carry the client's name.
  ctx = ctx->WithField("OAuthClientName", name);
  Must(util::GetAccount(ctx).RemoveOAuthClient(name), "Failed to delete OAuth client");
  ctx->Info("OAuth client deleted successfully");
}

// Fetches the record, changes the copy and sends it back whole, so fields without a flag keep the
// values the server returned.
void ClientsEdit(Invocation& c) {
  const std::string& name = c.args()[0];
  account::Account account = util::GetAccount(ctx);
  ctx = ctx->WithField("OAuthClientName", name);
  ctx->Info("Retrieving OAuth client...");
  auto found = Must(account.FindOAuthClient(name), "Could not retrieve OAuth client");
  // Must deals with a failed request; this covers a request that succeeded but brought no client,
  // and has to come before `found` is dereferenced.
  if (!found) log::Fatal(ctx, "No OAuth client returned by the server");
  ctx->Debug("Retrieved OAuth client");

  account::OAuthClient client = *found;
  bool changed = false;
  std::string description = FlagOrFatal<std::string>(c, "description", "Flag error");
  // An empty text means the flag was not given. Passing an empty description therefore changes
  // nothing, and this command cannot clear the field; the same goes for the URI below.
  if (!description.empty()) {
    client.Description = description;
    changed = true;
  }
  std::string uri = FlagOrFatal<std::string>(c, "uri", "Flag error");
  if (!uri.empty()) {
    client.URI = uri;
    changed = true;
  }
  // Without this return an unchanged record would be written back. With only --uri given,
  // `changed` is true and the fetched description is sent along as it was.
  if (!changed) {
    ctx->Info("No property to edit");
    return;
  }
  // The record is addressed by the name from the command line, and client.Name is left as it was
  // fetched, so this is no way to rename a client.
  Must(account.EditOAuthClient(name, client), "Could not edit OAuth client");
  ctx->Info("OAuth client edited");
}

// The empty list is handled first, so ClientsTable is only called with at least one client.
void ClientsList(Invocation&) {
  auto clients = Must(util::GetAccount(ctx).ListOAuthClients(), "Failed to fetch the OAuth clients");
  if (clients.empty()) {
    ctx->Info("You don't have any OAuth client");
    return;
  }
  if (clients.size() == 1) {
    ctx->Info("Found one OAuth client:");
  } else {
    ctx->Infof("Found %d OAuth clients:", clients.size());
  }
  // The move empties `clients`, so the size has to be read before this line, as the messages above
  // do.
  std::cout << "\n" << ClientsTable(std::move(clients)) << "\n" << std::flush;
}

// Tests the callback first, then reads the remaining flags, and only then asks for the account and
// creates the client, so a user who aborts has sent nothing to the account server.
void ClientsRequest(Invocation& c) {
  account::OAuthClient client;
  client.Name = c.args()[0];
  client.Description = c.args()[1];
  client.URI = FlagOrFatal<std::string>(c, "uri", "Error with URI");
  // The question is asked only when the test failed, because && skips Confirm after a success. A
  // yes carries on despite the failure, so a callback that is not running yet can still be
  // registered.
  if (!TestCallbackURI(client.URI) && !util::Confirm("Are you sure the URI is correct? (y/N)")) {
    ctx->Info("Aborting");
    return;
  }
  // Scope and grants are assigned without a check for emptiness, unlike the EUIs in
  // ApplicationsAdd, which stay unset when none are given.
  client.Scope = FlagOrFatal<std::vector<std::string>>(c, "scope", "Could not parse scope");
  client.Grants = FlagOrFatal<std::vector<std::string>>(c, "grants", "Could not parse grants");
  account::Account account = util::GetAccount(ctx);
  Must(account.CreateOAuthClient(client), "Could not request OAuth Client");
  // Runs only once the creation has succeeded, as in ApplicationsAdd and ApplicationsDelete.
  util::ForceRefreshToken(ctx);
  ctx->Info("OAuth client requested");
}

// Help text only: ClientsRequest does not compare --scope or --grants with these lists but passes
// on what was typed, so changing a name here changes no behaviour.
constexpr const char* kRequestHelp =
    "vynctl clients request can be used to request an OAuth client from the network staff.\n"
    "\tYou need to supply the following information:\n"
    "\t- An identifier for your OAuth client; can contain lowercase letters, numbers, dashes and "
    "underscores, just like Application and Gateway IDs.\n"
    "\t- A description that will be shown to users that are signing in.\n"
    "\t- A callback URI where users will be redirected after login.\n"
    "\t- The scopes that your client needs access to:\n"
    "\t\t- apps: Create and delete Applications\n"
    "\t\t- gateways: Create and delete Gateways\n"
    "\t\t- profile: Edit user profiles\n"
    "\t\t- Note that you may not need an OAuth client to manage devices.\n"
    "\t- The grants that your client uses for login:\n"
    "\t\t- authorization_code: OAuth 2.0 authorization code (this is probably what you need)\n"
    "\t\t- refresh_token: OAuth 2.0 refresh token grant\n"
    "\t\t- password: OAuth 2.0 password grant (this will usually not be accepted)";

}  // namespace

// Builds the group at the top level and then its four subcommands under the path "clients". Each
// local record is moved into the tree and is spent after its Add call.
void RegisterClients(Tree& tree) {
  Command group;
  group.use = "clients";
  group.aliases = {"client"};
  group.short_help = "Manage OAuth clients";
  group.long_help = "vynctl clients can be used to manage OAuth clients.";
  group.hidden = true;
  // The same pre-run step as for `applications`, so the login requirement is set here and not in
  // the single commands.
  group.persistent_pre_run = AccountGroupPreRun;
  tree.Add("", std::move(group));

  Command del;
  del.use = "delete [OAuth client name]";
  del.short_help = "Delete an OAuth client";
  del.long_help = "vynctl clients delete removes an OAuth client.";
  del.example =
      "$ vynctl clients delete my-gateway-client\n"
      "  INFO OAuth client deleted successfully OAuthClientName=my-gateway-client\n";
  // Exactly one argument, which ClientsDelete reads without a check of its own.
  del.args = ArgBounds{1, 1};
  del.run = ClientsDelete;
  tree.Add("clients", std::move(del));

  Command edit;
  edit.use = "edit [Name]";
  edit.short_help = "Edit the OAuth client";
  edit.long_help = "vynctl clients edit can be used to edit the OAuth client.";
  edit.example =
      "$ vynctl clients edit my-gateway-client --description \"Manages my gateways\"\n"
      "  INFO Retrieving OAuth client...              OAuthClientName=my-gateway-client\n"
      "  INFO Retrieved OAuth client                  OAuthClientName=my-gateway-client\n"
      "  INFO OAuth client edited                     OAuthClientName=my-gateway-client\n";
  edit.flags = {
      {.name = "description", .kind = FlagKind::Text, .help = "Edit the description of the OAuth client"},
      {.name = "uri", .kind = FlagKind::Text, .help = "Edit the URI of the OAuth client"},
  };
  // The name is the only positional argument; the new values come through the two flags above.
  edit.args = ArgBounds{1, 1};
  edit.run = ClientsEdit;
  tree.Add("clients", std::move(edit));

  Command list;
  list.use = "list";
  list.short_help = "List OAuth clients";
  list.long_help = "vynctl clients list fetches and shows all the owned OAuth clients.";
  list.example =
      "$ vynctl clients list\n"
      "  INFO Found 2 OAuth clients:\n\n"
      "Name             \tURI                             \tSecret                     "
      "                                  \tScope     \tGrants              \tStatus  \n"
      "my-gateway-client\thttps://example.net/oauth/callback\t"
      "0f3c2a9b8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e\t[gateways]\t"
      "[authorization_code]\tPending \n"
      "my-profile-client\thttps://example.net/profile/callback\t"
      "a1b2c3d4e5f60718293a4b5c6d7e8f9012a3b4c5d6e7f8091a2b3c4d5e6f\t[profile] \t"
      "[authorization_code]\tAccepted\n";
  // No argument bounds are set here, so the default of Command applies; ClientsList does not look
  // at its arguments.
  list.run = ClientsList;
  tree.Add("clients", std::move(list));

  Command request;
  request.use = "request [Name] [Description]";
  request.short_help = "Request a client";
  request.long_help = kRequestHelp;
  request.example =
      "$ vynctl clients request my-gateway-editor \"Edits my gateways\" "
      "--uri https://example.net/oauth/callback --scope profile,gateways "
      "--grants authorization_code,refresh_token\n"
      "  INFO Testing Callback URI: https://example.net/oauth/callback?code=test&state=test\n"
      "  INFO Callback URI seems to be reachable (returned 200)\n"
      "  INFO OAuth client requested\n";
  request.flags = {
      {.name = "uri", .kind = FlagKind::Text, .help = "Pass a callback URI for the OAuth client"},
      {.name = "scope", .kind = FlagKind::TextList, .help = "Scopes requested for the OAuth client"},
      {.name = "grants", .kind = FlagKind::TextList, .help = "Grants requested for the OAuth client"},
  };
  // Both the name and the description are required, since ClientsRequest indexes them directly.
  // The URI, scopes and grants are flags, so leaving one out is not caught by these bounds.
  request.args = ArgBounds{2, 2};
  request.run = ClientsRequest;
  tree.Add("clients", std::move(request));
}

}  // namespace vyn::cmd
