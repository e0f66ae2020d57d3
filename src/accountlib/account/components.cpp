// The component, OAuth client and user operations of the account client.
#include "accountlib/account/account.h"
#include "accountlib/account/bodies.h"

namespace vyn::account {

using namespace internal;  // the operation table and the bodies

// --- OAuth clients ---------------------------------------------------------

Result<std::vector<OAuthClient>> Account::ListOAuthClients() const {
  return Fetch<std::vector<OAuthClient>>(ops::kListOAuthClients, {}, "");
}
// Success does not mean a client was found: the Result can be ok and still hold a null pointer.
// Callers have to check both before using the client.
Result<std::shared_ptr<OAuthClient>> Account::FindOAuthClient(const std::string& name) const {
  // A JSON null leaves the client absent.
  return Fetch<std::shared_ptr<OAuthClient>>(ops::kFindOAuthClient, {name}, "");
}
Result<OAuthClient> Account::CreateOAuthClient(const OAuthClient& client) const {
  return FetchBody<OAuthClient>(ops::kCreateOAuthClient, {}, "", client);
}
Error Account::EditOAuthClient(const std::string& name, const OAuthClient& client) const {
  // `name` selects the client to edit, while `client` is itself the request body.
  return ErrorOf(SendBody(ops::kEditOAuthClient, {name}, "", client));
}
Error Account::RemoveOAuthClient(const std::string& name) const {
  return ErrorOf(Send(ops::kRemoveOAuthClient, {name}, ""));
}

// --- Components ------------------------------------------------------------

Result<std::vector<Component>> Account::ListComponents() const {
  return Fetch<std::vector<Component>>(ops::kListComponents, {}, "");
}
Result<Component> Account::FindComponent(const std::string& type, const std::string& id) const {
  // ComponentPlural turns the caller's type into the form the operation takes. When it fails, its
  // error is returned and no request is sent; the other component methods that take a type begin
  // the same way.
  Result<std::string> types = ComponentPlural(type);
  if (!types.ok()) return types.error();
  return Fetch<Component>(ops::kFindComponent, {*types, id}, id);
}
Error Account::CreateComponent(const std::string& type, const std::string& id) const {
  Result<std::string> types = ComponentPlural(type);
  if (!types.ok()) return types.error();
  // The new id travels in the body, so the argument list holds only the type. Validate reports an
  // empty id.
  return ErrorOf(SendBody(ops::kCreateComponent, {*types}, "", CreateComponentReq{id}));
}
Result<std::string> Account::ComponentToken(const std::string& type, const std::string& id) const {
  Result<std::string> types = ComponentPlural(type);
  if (!types.ok()) return types.error();
  // The whole answer is decoded, expiry included, so a malformed "expires" can fail the call even
  // though only the token is returned. Callers do not learn when the token expires.
  Result<ComponentTokenRes> res = Fetch<ComponentTokenRes>(ops::kComponentToken, {*types, id}, id);
  if (!res.ok()) return res.error();
  return res->Token;
}
Error Account::GrantComponentRights(const std::string& type, const std::string& id,
                                    const std::string& username, NullableList<Right> rights) const {
  Result<std::string> types = ComponentPlural(type);
  if (!types.ok()) return types.error();
  // Type, id and username are all strings, so the compiler will not catch a wrong order. The
  // argument after the list is the component's id, not the user's name.
  return ErrorOf(SendBody(ops::kGrantComponentRights, {*types, id, username}, id,
                          GrantReq{std::move(rights)}));
}
Error Account::RetractComponentRights(const std::string& type, const std::string& id,
                                      const std::string& username) const {
  Result<std::string> types = ComponentPlural(type);
  if (!types.ok()) return types.error();
  // Takes the same three arguments as the grant but has no body, so no single right can be named
  // here.
  return ErrorOf(Send(ops::kRetractComponentRights, {*types, id, username}, id));
}

// --- The user --------------------------------------------------------------

Error Account::RegisterUser(const std::string& username, const std::string& email,
                            const std::string& password) const {
  // An empty username is left out of the body, while an empty email or password is still written.
  // Wrap is called on success too, so it has to hand back "no error" unchanged.
  return errors::Wrap(ErrorOf(SendBody(ops::kRegisterUser, {}, "",
                                       RegisterUserReq{username, email, password})),
                      "Could not register user");
}
Result<account::Profile> Account::Profile() const {
  // The account:: prefix is needed: inside a member of Account, plain Profile names this method
  // and not the record.
  Result<account::Profile> profile = Fetch<account::Profile>(ops::kProfile, {}, "");
  if (!profile.ok()) return errors::Wrap(profile.error(), "Could not get user profile");
  return profile;
}
Error Account::EditProfile(const account::Profile& profile) const {
  // Only these three fields of the profile are sent, and empty ones are left out. With username
  // "ann", an empty email and no name, the body holds just "username", so this call cannot send an
  // empty value to clear a field.
  return errors::Wrap(ErrorOf(SendBody(ops::kEditProfile, {}, "",
                                       EditProfileReq{profile.Username, profile.Email, profile.Name})),
                      "Could not update profile");
}
Error Account::EditPassword(const std::string& old_password, const std::string& password) const {
  return errors::Wrap(
      ErrorOf(SendBody(ops::kEditPassword, {}, "", EditPasswordReq{old_password, password})),
      "Could change not password");
}
Result<std::vector<OAuthClient>> Account::AuthorizedClients() const {
  // Decodes into the same record as ListOAuthClients, but through an operation of its own.
  return Fetch<std::vector<OAuthClient>>(ops::kAuthorizedClients, {}, "");
}
Error Account::RemoveAuthorizedClient(const std::string& name) const {
  return ErrorOf(Send(ops::kRemoveAuthorizedClient, {name}, ""));
}

}  // namespace vyn::account
