// The application operations of the account client.
#include "accountlib/account/account.h"
#include "accountlib/account/bodies.h"

namespace vyn::account {

using namespace internal;  // the operation table and the bodies

namespace {

// Turns an answer body into a started stream of type S. Start's outcome is settled here, so a
// caller who gets a stream never has to call Start, and a failed one comes back as the Result's
// error.
template <class S>
Result<S> OpenStream(Result<std::string> body) {
  // A failed request leaves no body to move from, so its error goes out before S is built.
  if (!body.ok()) return body.error();
  S stream(std::move(*body));
  if (Error err = stream.Start()) return err;
  return stream;
}

// The answer's applications handed to `each` one at a time, as T.
template <class T>
Error DecodeEach(const Result<std::string>& body, const std::function<void(T&&)>& each) {
  if (!body.ok()) return body.error();
  // T picks which record each element is decoded into; the body is the same whichever T is used.
  return accountutil::DecodeEach<T>(*body, each);
}

}  // namespace

Result<std::vector<Application>> Account::ListApplications() const {
  return Fetch<std::vector<Application>>(ops::kListApplications, {}, "");
}
Error Account::ListApplications(const std::function<void(Application&&)>& each) const {
  // T is deduced as Application from the type of `each`. The temporary answer from Send lives
  // until this whole expression ends, so the body outlasts the last call to `each`.
  return DecodeEach(Send(ops::kListApplications, {}, ""), each);
}
Error Account::ListApplicationSummaries(const std::function<void(ApplicationSummary&&)>& each) const {
  // Asks for the same operation as ListApplications; only the type of `each` differs, which makes
  // DecodeEach build summaries instead of full applications.
  return DecodeEach(Send(ops::kListApplications, {}, ""), each);
}
Result<std::vector<Application>> Account::ListApplicationsWithDeleted() const {
  return Fetch<std::vector<Application>>(ops::kListApplicationsWithDeleted, {}, "");
}
Result<ApplicationStream> Account::StreamApplications() const {
  // Send hands over the body as a string, which is then moved into the stream, so a failed request
  // shows up here and not while the caller is reading.
  return OpenStream<ApplicationStream>(Send(ops::kStreamApplications, {}, ""));
}
Result<ApplicationStream> Account::StreamApplicationsWithDeleted() const {
  return OpenStream<ApplicationStream>(Send(ops::kStreamApplicationsWithDeleted, {}, ""));
}
Result<Application> Account::FindApplication(const std::string& app_id) const {
  return Fetch<Application>(ops::kFindApplication, {app_id}, app_id);
}
Result<Application> Account::CreateApplication(const std::string& app_id, const std::string& name,
                                               NullableList<types::AppEUI> euis) const {
  // The body takes the name first and the id second, the reverse of this method's parameters. Both
  // are strings, so a swap would still compile. Validate reports an empty id but accepts an empty
  // name.
  return FetchBody<Application>(ops::kCreateApplication, {}, "",
                                CreateApplicationReq{name, app_id, std::move(euis)});
}
Error Account::DeleteApplication(const std::string& app_id) const {
  // ErrorOf keeps only the failure, if there was one; the text of a successful answer is dropped.
  return ErrorOf(Send(ops::kDeleteApplication, {app_id}, app_id));
}
Error Account::ChangeName(const std::string& app_id, const std::string& name) const {
  // EditAppReq omits an empty name, so ChangeName(app_id, "") sends a body with no "name" key and
  // not an empty name.
  return ErrorOf(SendBody(ops::kChangeName, {app_id}, app_id, EditAppReq{name}));
}
Error Account::RestoreApp(const std::string& app_id) const {
  return ErrorOf(Send(ops::kRestoreApp, {app_id}, app_id));
}
Error Account::Grant(const std::string& app_id, const std::string& username,
                     NullableList<Right> rights) const {
  // The user is named in the argument list and only the rights go in the body. "rights" is written
  // even when the list is absent or empty, and unlike AddAccessKeyReq this body has no Validate of
  // its own.
  return ErrorOf(SendBody(ops::kGrant, {app_id, username}, app_id, GrantReq{std::move(rights)}));
}
Error Account::Retract(const std::string& app_id, const std::string& username) const {
  return ErrorOf(Send(ops::kRetract, {app_id, username}, app_id));
}
Result<std::vector<Collaborator>> Account::AppCollaborators(const std::string& app_id) const {
  return Fetch<std::vector<Collaborator>>(ops::kAppCollaborators, {app_id}, app_id);
}
Result<std::vector<Right>> Account::AppRights(const std::string& app_id) const {
  return Fetch<std::vector<Right>>(ops::kAppRights, {app_id}, app_id);
}
Result<types::AccessKey> Account::AddAccessKey(const std::string& app_id, const std::string& name,
                                               NullableList<Right> rights) const {
  // Validate for this body reports an empty name, and a rights list that is either absent or
  // empty.
  return FetchBody<types::AccessKey>(ops::kAddAccessKey, {app_id}, app_id,
                                     AddAccessKeyReq{name, std::move(rights)});
}
Error Account::RemoveAccessKey(const std::string& app_id, const std::string& name) const {
  return ErrorOf(Send(ops::kRemoveAccessKey, {app_id, name}, app_id));
}
Error Account::AddEUI(const std::string& app_id, const types::AppEUI& eui) const {
  return ErrorOf(Send(ops::kAddEUI, {app_id, eui.String()}, app_id));
}
Result<types::AppEUI> Account::GenerateEUI(const std::string& app_id) const {
  // The answer wraps the EUI in an object, so it is decoded as GenEUIRes and the bare value is
  // taken out below.
  Result<GenEUIRes> res = Fetch<GenEUIRes>(ops::kGenerateEUI, {app_id}, app_id);
  if (!res.ok()) return res.error();
  return res->EUI;
}
Error Account::RemoveEUI(const std::string& app_id, const types::AppEUI& eui) const {
  return ErrorOf(Send(ops::kRemoveEUI, {app_id, eui.String()}, app_id));
}
Result<oauth::Token> Account::ExchangeAppKeyForToken(const std::string& app_id,
                                                     const std::string& access_key) const {
  Result<TokenResponse> res =
      FetchBody<TokenResponse>(ops::kExchangeAppKeyForToken, {}, "", ExchangeReq{app_id, access_key});
  if (!res.ok()) return res.error();
  // Token() builds the oauth::Token from the decoded answer, which exists only once the error
  // check above has passed.
  return res->Token();
}

}  // namespace vyn::account
