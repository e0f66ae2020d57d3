#include "accountlib/tokens/tokens.h"

#include "accountlib/util/client.h"
#include "accountlib/util/curl_transport.h"
#include "accountlib/util/fields.h"
#include "accountlib/util/url.h"

namespace vyn::tokens {
namespace {

// Entries in the store live one hour, whatever lifetime the server gives
// the restricted token.
constexpr std::chrono::hours kStoredTokenLifetime(1);

// The answer of the restriction: {"access_token"}.
struct RestrictedToken {
  std::string AccessToken;
};
template <class V, class R>
  requires accountutil::FieldsOf<R, RestrictedToken>
void VisitFields(V& visit, R& r) {
  visit("access_token", r.AccessToken, accountutil::Omit::kNever);
}

class HTTPTokenManager : public Manager {
 public:
  HTTPTokenManager(std::string server, std::string token, std::shared_ptr<TokenStore> store,
                   std::shared_ptr<accountutil::Transport> transport)
      : server_(std::move(server)),
        token_(std::move(token)),
        store_(std::move(store)),
        transport_(std::move(transport)) {}

  Result<std::string> TokenForScope(const std::string& scope) override {
    Result<std::string> stored = store_->Get(token_, scope);
    if (!stored.ok()) return stored.error();
    if (!stored->empty()) return stored;
    Result<std::string> scoped = RestrictScope(server_, token_, {scope}, transport_);
    if (!scoped.ok()) return scoped.error();
    if (errors::Error err = store_->Set(token_, {scope}, *scoped, kStoredTokenLifetime)) return err;
    return scoped;
  }

 private:
  std::string server_;
  std::string token_;
  std::shared_ptr<TokenStore> store_;
  std::shared_ptr<accountutil::Transport> transport_;
};

}  // namespace

std::shared_ptr<Manager> HTTPManager(std::string server, std::string token,
                                     std::shared_ptr<TokenStore> store,
                                     std::shared_ptr<accountutil::Transport> transport) {
  return std::make_shared<HTTPTokenManager>(std::move(server), std::move(token), std::move(store),
                                            std::move(transport));
}

Result<std::string> RestrictScope(const std::string& server, const std::string& token,
                                  const std::vector<std::string>& scopes,
                                  std::shared_ptr<accountutil::Transport> transport) {
  json::Writer w;
  w.BeginObject();
  w.Key("scope");
  w.StringList(scopes);
  w.EndObject();

  accountutil::Request request;
  request.method = "POST";
  request.url = server + "/users/restrict-token";
  if (Result<accountutil::Origin> o = accountutil::ParseOrigin(request.url); !o.ok()) {
    return o.error();
  }
  request.body = w.Finish();
  request.headers.Set("Accept", "application/json");
  request.headers.Set("Content-Type", "application/json");
  request.headers.Set("Authorization", "Bearer " + token);

  accountutil::Client client(transport ? transport : accountutil::DefaultTransport());
  Result<accountutil::Response> response = client.Do(std::move(request));
  if (!response.ok()) return response.error();
  if (response->status_code >= 400) return accountutil::HTTPErrorFromResponse(*response);
  RestrictedToken answer;
  if (Error err = accountutil::DecodeText(response->body, answer)) return err;
  return answer.AccessToken;
}

}  // namespace vyn::tokens
