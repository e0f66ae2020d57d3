// The table of account-server operations: each row is the method, the path
// format (its "%s" places take the arguments, each as one percent-encoded
// path segment) and how the call is authorised. The `Account` methods are
// thin: they pick their row, fill the arguments and the body, and hand the
// rest to one generic helper.
#pragma once

#include <string_view>

namespace vyn::account::internal {

enum class Auth {
  kFull,    // the account's own strategy (for the tool: the user's full token)
  kPublic,  // no authorisation
  kScoped,  // the account's strategy narrowed to `scope` + the object's ID
};

// Rows are filled by position: method, path, auth, scope. The views do not own their text, which
// works because the rows are built from string literals that live as long as the program. The
// number of "%s" places is part of a row's contract with its caller: changing it means changing
// the argument list there too. Rows that are not scoped leave `scope` at its default.
struct Operation {
  std::string_view method;
  std::string_view path;
  Auth auth;
  std::string_view scope = "";
};

// clang-format off
namespace ops {
// Applications.
inline constexpr Operation kListApplications{"GET", "/api/v2/applications", Auth::kScoped, "apps"};
// The query is written into the path itself because arguments are percent-encoded as path
// segments, which would turn a "?" into "%3F".
inline constexpr Operation kListApplicationsWithDeleted{"GET", "/api/v2/applications?deleted=1", Auth::kScoped, "apps"};
// Sends the same method and path as kListApplications; only the authorisation differs, the
// account's own strategy here against one narrowed to "apps" there.
inline constexpr Operation kStreamApplications{"GET", "/api/v2/applications", Auth::kFull};
inline constexpr Operation kStreamApplicationsWithDeleted{"GET", "/api/v2/applications?deleted=1", Auth::kFull};
// The trailing colon belongs to the scope, since the object's ID is put directly behind it:
// "apps:" and "my-app" give "apps:my-app". The listing rows above use "apps" without a colon, as
// they concern no single application.
inline constexpr Operation kFindApplication{"GET", "/api/v2/applications/%s", Auth::kScoped, "apps:"};
// The path names no application, so there is no ID in it to narrow a scope to, and the full
// strategy is used.
inline constexpr Operation kCreateApplication{"POST", "/api/v2/applications", Auth::kFull};
inline constexpr Operation kDeleteApplication{"DELETE", "/api/v2/applications/%s", Auth::kScoped, "apps:"};
// Shares its path with kFindApplication and kDeleteApplication; the method alone selects what
// happens.
inline constexpr Operation kChangeName{"PATCH", "/api/v2/applications/%s", Auth::kScoped, "apps:"};
inline constexpr Operation kRestoreApp{"POST", "/api/v2/applications/%s/restore", Auth::kScoped, "apps:"};
// The first place is the application and the second the collaborator. Arguments are matched by
// order only, so swapped ones would still form a well-shaped path.
inline constexpr Operation kGrant{"PUT", "/api/v2/applications/%s/collaborators/%s", Auth::kScoped, "apps:"};
inline constexpr Operation kRetract{"DELETE", "/api/v2/applications/%s/collaborators/%s", Auth::kScoped, "apps:"};
inline constexpr Operation kAppCollaborators{"GET", "/api/v2/applications/%s/collaborators", Auth::kScoped, "apps:"};
inline constexpr Operation kAppRights{"GET", "/api/v2/applications/%s/rights", Auth::kScoped, "apps:"};
// Adding posts to the collection without naming a key in the path, whereas removing takes the key
// as a second argument.
inline constexpr Operation kAddAccessKey{"POST", "/api/v2/applications/%s/access-keys", Auth::kScoped, "apps:"};
inline constexpr Operation kRemoveAccessKey{"DELETE", "/api/v2/applications/%s/access-keys/%s", Auth::kScoped, "apps:"};
inline constexpr Operation kAddEUI{"PUT", "/api/v2/applications/%s/euis/%s", Auth::kScoped, "apps:"};
// Unlike kAddEUI, this row has no place for an EUI, so its caller passes one argument rather than
// two.
inline constexpr Operation kGenerateEUI{"POST", "/api/v2/applications/%s/euis", Auth::kScoped, "apps:"};
inline constexpr Operation kRemoveEUI{"DELETE", "/api/v2/applications/%s/euis/%s", Auth::kScoped, "apps:"};
// Here "token" is a fixed segment, not an argument; the path does not say which application is
// meant.
inline constexpr Operation kExchangeAppKeyForToken{"POST", "/api/v2/applications/token", Auth::kFull};
// OAuth clients.
inline constexpr Operation kListOAuthClients{"GET", "/api/v2/clients", Auth::kScoped, "clients"};
// The scope has no colon even though the path names one client. An ID given as the object would be
// joined directly, "clients" and "web" making "clientsweb".
inline constexpr Operation kFindOAuthClient{"GET", "/api/v2/clients/%s", Auth::kScoped, "clients"};
inline constexpr Operation kCreateOAuthClient{"POST", "/api/v2/clients", Auth::kScoped, "clients"};
inline constexpr Operation kEditOAuthClient{"PATCH", "/api/v2/clients/%s", Auth::kScoped, "clients"};
inline constexpr Operation kRemoveOAuthClient{"DELETE", "/api/v2/clients/%s", Auth::kScoped, "clients"};
// Components.
inline constexpr Operation kListComponents{"GET", "/api/v2/components", Auth::kFull};
// A component takes two path segments, while the scope is completed by a single object ID after
// the colon.
inline constexpr Operation kFindComponent{"GET", "/api/v2/components/%s/%s", Auth::kScoped, "components:"};
inline constexpr Operation kCreateComponent{"POST", "/api/v2/components/%s", Auth::kFull};
inline constexpr Operation kComponentToken{"GET", "/api/v2/components/%s/%s/token", Auth::kScoped, "components:"};
// Three arguments are needed: two for the component, then the collaborator.
inline constexpr Operation kGrantComponentRights{"PUT", "/api/v2/components/%s/%s/collaborators/%s", Auth::kScoped, "components:"};
inline constexpr Operation kRetractComponentRights{"DELETE", "/api/v2/components/%s/%s/collaborators/%s", Auth::kScoped, "components:"};
// The user.
inline constexpr Operation kRegisterUser{"POST", "/api/v2/users", Auth::kPublic};
// The fixed segment "me" stands for whoever the request is authorised as, so these rows need no
// user argument and depend on the account's own strategy.
inline constexpr Operation kProfile{"GET", "/api/v2/users/me", Auth::kFull};
inline constexpr Operation kEditProfile{"PATCH", "/api/v2/users/me", Auth::kFull};
// Identical to kEditProfile in every field, so the server can tell the two edits apart only by
// their bodies.
inline constexpr Operation kEditPassword{"PATCH", "/api/v2/users/me", Auth::kFull};
inline constexpr Operation kAuthorizedClients{"GET", "/api/v2/users/me/authorized-clients", Auth::kFull};
inline constexpr Operation kRemoveAuthorizedClient{"DELETE", "/api/v2/users/me/authorized-clients/%s", Auth::kFull};
// Gateways and frequency plans.
inline constexpr Operation kListGateways{"GET", "/api/v2/gateways", Auth::kFull};
inline constexpr Operation kFindGateway{"GET", "/api/v2/gateways/%s", Auth::kScoped, "gateways:"};
// The new gateway's ID travels in the body, not in the path.
inline constexpr Operation kRegisterGateway{"POST", "/api/v2/gateways", Auth::kFull};
inline constexpr Operation kGetGatewayToken{"GET", "/api/v2/gateways/%s/token", Auth::kScoped, "gateways:"};
inline constexpr Operation kDeleteGateway{"DELETE", "/api/v2/gateways/%s", Auth::kScoped, "gateways:"};
// GrantGatewayRights fills these places with the gateway ID and then the username.
inline constexpr Operation kGrantGatewayRights{"PUT", "/api/v2/gateways/%s/collaborators/%s", Auth::kScoped, "gateways:"};
inline constexpr Operation kRetractGatewayRights{"DELETE", "/api/v2/gateways/%s/collaborators/%s", Auth::kScoped, "gateways:"};
inline constexpr Operation kEditGateway{"PATCH", "/api/v2/gateways/%s", Auth::kScoped, "gateways:"};
inline constexpr Operation kGatewayRights{"GET", "/api/v2/gateways/%s/rights", Auth::kScoped, "gateways:"};
inline constexpr Operation kGatewayCollaborators{"GET", "/api/v2/gateways/%s/collaborators", Auth::kScoped, "gateways:"};
// Needs no authorisation and no arguments, so it also works for an account without credentials.
inline constexpr Operation kFrequencyPlans{"GET", "/api/v2/frequency-plans", Auth::kPublic};
}  // namespace ops
// clang-format on

}  // namespace vyn::account::internal
