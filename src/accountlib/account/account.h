// The account-server client: one method per server call about applications
// (with their access keys, EUIs, collaborators and rights), the user's
// profile, OAuth clients, network components, gateways and frequency plans.
//
//   auto account = account::Account::NewWithManager(server, access_token, manager);
//   account.WithHeader("User-Agent", user_agent);
//   Result<account::Application> app = account.FindApplication("demo");
//
// A call on one object carries the token narrowed to that object's scope
// ("apps:demo", "gateways:gw1", "components:r1", "clients"); listings and
// creations carry the account's own (full) token; user registration and the
// frequency-plan list carry none. Errors of the request engine come back
// unchanged but where a method says otherwise; on error no result is given.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountlib/account/gateway.h"
#include "accountlib/account/operations.h"
#include "accountlib/account/records.h"
#include "accountlib/auth/auth.h"
#include "accountlib/tokens/tokens.h"
#include "accountlib/util/http.h"
#include "accountlib/util/stream.h"
#include "common/log/log.h"

namespace vyn::account {

// The applications of a listing, read one at a time from the open answer.
// `Next` gives `errors::EndOfStream()` after the last one.
class ApplicationStream {
 public:
  explicit ApplicationStream(std::string body) : stream_(std::move(body)) {}
  Error Start() { return stream_.Start(); }
  Result<Application> Next();
  Error Close();

 private:
  accountutil::JSONArrayStream<Application> stream_;
};

class GatewayStream {
 public:
  explicit GatewayStream(std::string body) : stream_(std::move(body)) {}
  Error Start() { return stream_.Start(); }
  // The next gateway (converted by GatewayResponse::ToGateway).
  Result<Gateway> Next();
  Error Close();

 private:
  accountutil::JSONArrayStream<GatewayResponse> stream_;
};

// "brokers", "routers" or "handlers" for "broker", "router" or "handler";
// anything else fails with "Invalid component type `<type>`".
Result<std::string> ComponentPlural(const std::string& type);

class Account {
 public:
  // A client for `server` (scheme, host, optional port; no trailing slash)
  // without authorisation, logging the server's warnings on standard output.
  static Account New(std::string server);
  // The same, authorised with `access_token`, narrowed per call through
  // `manager`.
  static Account NewWithManager(std::string server, std::string access_token,
                                std::shared_ptr<tokens::Manager> manager);

  Account& WithLogger(log::Logger logger);
  Account& WithAuth(auth::StrategyPtr strategy);
  // Sets an extra header of every request (replacing an earlier value).
  Account& WithHeader(const std::string& name, const std::string& value);
  // The transport under the requests; for tests (null: the process-wide one).
  Account& WithTransport(std::shared_ptr<accountutil::Transport> transport);

  const std::string& server() const { return server_; }
  const auth::StrategyPtr& strategy() const { return auth_; }
  const std::map<std::string, std::string>& headers() const { return headers_; }

  // --- Applications ---
  Result<std::vector<Application>> ListApplications() const;
  // The same listing handed over one application at a time, as each is
  // read from the answer, in the server's order; nothing is kept. On an
  // error (that of ListApplications) `each` has seen the applications
  // before the failing one only.
  Error ListApplications(const std::function<void(Application&&)>& each) const;
  // The same with each application as its summary: the same checks and
  // errors, without keeping the application's lists.
  Error ListApplicationSummaries(const std::function<void(ApplicationSummary&&)>& each) const;
  Result<std::vector<Application>> ListApplicationsWithDeleted() const;
  Result<ApplicationStream> StreamApplications() const;
  Result<ApplicationStream> StreamApplicationsWithDeleted() const;
  Result<Application> FindApplication(const std::string& app_id) const;
  // Refused locally ("Got an illegal request body: ...") for an empty ID.
  Result<Application> CreateApplication(const std::string& app_id, const std::string& name,
                                        NullableList<types::AppEUI> euis) const;
  Error DeleteApplication(const std::string& app_id) const;
  Error ChangeName(const std::string& app_id, const std::string& name) const;
  Error RestoreApp(const std::string& app_id) const;
  Error Grant(const std::string& app_id, const std::string& username, NullableList<Right> rights) const;
  Error Retract(const std::string& app_id, const std::string& username) const;
  Result<std::vector<Collaborator>> AppCollaborators(const std::string& app_id) const;
  Result<std::vector<Right>> AppRights(const std::string& app_id) const;
  // Refused locally for an empty name or an empty rights list.
  Result<types::AccessKey> AddAccessKey(const std::string& app_id, const std::string& name,
                                        NullableList<Right> rights) const;
  Error RemoveAccessKey(const std::string& app_id, const std::string& name) const;
  Error AddEUI(const std::string& app_id, const types::AppEUI& eui) const;
  Result<types::AppEUI> GenerateEUI(const std::string& app_id) const;
  Error RemoveEUI(const std::string& app_id, const types::AppEUI& eui) const;
  Result<oauth::Token> ExchangeAppKeyForToken(const std::string& app_id,
                                              const std::string& access_key) const;

  // --- OAuth clients ---
  Result<std::vector<OAuthClient>> ListOAuthClients() const;
  // An absent client when the server answers null.
  Result<std::shared_ptr<OAuthClient>> FindOAuthClient(const std::string& name) const;
  Result<OAuthClient> CreateOAuthClient(const OAuthClient& client) const;
  Error EditOAuthClient(const std::string& name, const OAuthClient& client) const;
  Error RemoveOAuthClient(const std::string& name) const;

  // --- Components (type "broker", "router" or "handler") ---
  Result<std::vector<Component>> ListComponents() const;
  Result<Component> FindComponent(const std::string& type, const std::string& id) const;
  Error CreateComponent(const std::string& type, const std::string& id) const;
  Result<std::string> ComponentToken(const std::string& type, const std::string& id) const;
  Error GrantComponentRights(const std::string& type, const std::string& id,
                             const std::string& username, NullableList<Right> rights) const;
  Error RetractComponentRights(const std::string& type, const std::string& id,
                               const std::string& username) const;
  Result<Component> FindBroker(const std::string& id) const { return FindComponent("broker", id); }
  Result<Component> FindRouter(const std::string& id) const { return FindComponent("router", id); }
  Result<Component> FindHandler(const std::string& id) const { return FindComponent("handler", id); }
  Error CreateBroker(const std::string& id) const { return CreateComponent("broker", id); }
  Error CreateRouter(const std::string& id) const { return CreateComponent("router", id); }
  Error CreateHandler(const std::string& id) const { return CreateComponent("handler", id); }
  Result<std::string> BrokerToken(const std::string& id) const { return ComponentToken("broker", id); }
  Result<std::string> RouterToken(const std::string& id) const { return ComponentToken("router", id); }
  Result<std::string> HandlerToken(const std::string& id) const { return ComponentToken("handler", id); }
  Error GrantBrokerRights(const std::string& id, const std::string& u, NullableList<Right> r) const {
    return GrantComponentRights("broker", id, u, std::move(r));
  }
  Error GrantRouterRights(const std::string& id, const std::string& u, NullableList<Right> r) const {
    return GrantComponentRights("router", id, u, std::move(r));
  }
  Error GrantHandlerRights(const std::string& id, const std::string& u, NullableList<Right> r) const {
    return GrantComponentRights("handler", id, u, std::move(r));
  }
  Error RetractBrokerRights(const std::string& id, const std::string& u) const {
    return RetractComponentRights("broker", id, u);
  }
  Error RetractRouterRights(const std::string& id, const std::string& u) const {
    return RetractComponentRights("router", id, u);
  }
  Error RetractHandlerRights(const std::string& id, const std::string& u) const {
    return RetractComponentRights("handler", id, u);
  }

  // --- The user (errors wrapped as "Could not ...: <error>" where noted) ---
  // "Could not register user: %s"
  Error RegisterUser(const std::string& username, const std::string& email,
                     const std::string& password) const;
  // "Could not get user profile: %s"
  Result<account::Profile> Profile() const;
  // Sends the user name, e-mail and name, each left out when empty.
  // "Could not update profile: %s"
  Error EditProfile(const account::Profile& profile) const;
  // "Could change not password: %s" (the server's wording)
  Error EditPassword(const std::string& old_password, const std::string& password) const;
  Result<std::vector<OAuthClient>> AuthorizedClients() const;
  Error RemoveAuthorizedClient(const std::string& name) const;

  // --- Gateways and frequency plans ---
  // The "token" of each gateway is read in the token record's own form.
  Result<std::vector<Gateway>> ListGateways() const;
  // ListGateways one gateway at a time, as ListApplications(each).
  Error ListGateways(const std::function<void(Gateway&&)>& each) const;
  Result<GatewayStream> StreamGateways() const;
  Result<Gateway> FindGateway(const std::string& gateway_id) const;
  // Fails with "Cannot create gateway: no ID given" or "Cannot create
  // gateway: no frequency plan given" before anything is sent.
  Result<Gateway> RegisterGateway(const std::string& gateway_id, const std::string& frequency_plan,
                                  const GatewaySettings& settings) const;
  Result<oauth::Token> GetGatewayToken(const std::string& gateway_id) const;
  Error DeleteGateway(const std::string& gateway_id) const;
  Error GrantGatewayRights(const std::string& gateway_id, const std::string& username,
                           NullableList<Right> rights) const;
  Error RetractGatewayRights(const std::string& gateway_id, const std::string& username) const;
  Error EditGateway(const std::string& gateway_id, const GatewayEdits& edits) const;
  Result<std::vector<Right>> GatewayRights(const std::string& gateway_id) const;
  Result<std::vector<Collaborator>> GatewayCollaborators(const std::string& gateway_id) const;
  Result<std::map<std::string, FrequencyPlan>> FrequencyPlans() const;
  Error TransferOwnership(const std::string& gateway_id, const std::string& owner) const;
  Error ChangeFrequencyPlan(const std::string& gateway_id, const std::string& plan) const;
  Error ChangeLocation(const std::string& gateway_id, double latitude, double longitude) const;
  Error ChangeAltitude(const std::string& gateway_id, int64_t altitude) const;
  Error ChangeRouter(const std::string& gateway_id, const std::string& router) const;

  // --- Request helpers under every operation ---
  // The answer's body of `op` with `args` filled into its path. `scope_id`
  // completes a scoped operation's scope; `body` is JSON text from EncodeBody.
  Result<std::string> Send(const internal::Operation& op, const std::vector<std::string>& args,
                           const std::string& scope_id,
                           std::optional<std::string> body = std::nullopt) const;

 private:
  explicit Account(std::string server);

  // `Send` decoding the answer into R.
  template <class R>
  Result<R> Fetch(const internal::Operation& op, const std::vector<std::string>& args,
                  const std::string& scope_id, std::optional<std::string> body = std::nullopt) const {
    Result<std::string> answer = Send(op, args, scope_id, std::move(body));
    if (!answer.ok()) return answer.error();
    R result{};
    if (Error err = accountutil::DecodeText(*answer, result)) return err;
    return result;
  }
  // `Send` with a body record, checked and written first.
  template <class B>
  Result<std::string> SendBody(const internal::Operation& op, const std::vector<std::string>& args,
                               const std::string& scope_id, const B& body) const {
    Result<std::string> encoded = accountutil::EncodeBody(body);
    if (!encoded.ok()) return encoded.error();
    return Send(op, args, scope_id, std::move(*encoded));
  }
  template <class R, class B>
  Result<R> FetchBody(const internal::Operation& op, const std::vector<std::string>& args,
                      const std::string& scope_id, const B& body) const {
    Result<std::string> encoded = accountutil::EncodeBody(body);
    if (!encoded.ok()) return encoded.error();
    return Fetch<R>(op, args, scope_id, std::move(*encoded));
  }

  std::string server_;
  auth::StrategyPtr auth_;
  log::Logger ctx_;
  std::map<std::string, std::string> headers_;
  std::shared_ptr<accountutil::Transport> transport_;
};

// The path of `op` with each "%s" replaced by the next argument as one
// percent-encoded path segment.
std::string FormatPath(std::string_view path, const std::vector<std::string>& args);

// Only the error of a call that gives a result.
template <class T>
Error ErrorOf(const Result<T>& r) {
  return r.ok() ? Error() : r.error();
}

}  // namespace vyn::account
