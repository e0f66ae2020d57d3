// The OAuth side of the account client: the account server is an OAuth 2.0
// authorisation server, and `Config` derives its endpoints and flows from
// the server's base URL and the OAuth client's credentials.
//
//   auto client = std::make_shared<oauth::Client>(oauth::Client{"vynctl", secret, "", {{"User-Agent", ua}}});
//   oauth::Config config = oauth::OAuth(server, client);
//   Result<oauth::Token> token = config.Exchange(access_code);
//   auto source = config.TokenSource(*token);    // refreshes when expired
//   Result<oauth::Token> current = source->Token();
//
// Endpoints: "%s/users/authorize" (user consent), "%s/users/token" (code,
// password and refresh grants), "%s/api/v2/applications/token" (application
// access keys), "/api/v2/gateways/%s/token" under the server (gateway keys).
// No OAuth scopes are requested. A refused token request fails with
// "oauth2: cannot fetch token: <status>\nResponse: <body>", which
// `ConvertError` turns into an `Error` with the server's code and
// description.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accountlib/cache/cache.h"
#include "accountlib/oauth/token.h"
#include "accountlib/util/http.h"
#include "utils/errors/result.h"

namespace vyn::oauth {

struct Client {
  std::string ID;
  std::string Secret;
  std::string RedirectURL;  // may be empty
  // Added to every HTTP request of the flows (an authorisation header aside).
  std::map<std::string, std::string> ExtraHeaders;
};

// A refused token request, as the server described it.
struct Error : errors::ErrorData {
  int64_t Code = 0;
  std::string Description;
  std::string Text() const override { return Description; }
  std::string_view TypeName() const override { return "*oauth.Error"; }
};

// The conversion of the flows' errors: a refused token request becomes an
// `Error` (code from the status line; description from "error_description",
// else a string "error", else the whole text); any other error, or one whose
// response part is not a JSON object, comes back unchanged.
errors::Error ConvertError(const errors::Error& err);

namespace internal {
// The two searches of `ConvertError`: the status digits of the pattern
// "oauth2: cannot fetch token: (\d+)" and the object of the greedy pattern
// "Response: ({.*})" (the dot stopping at a line feed). Absent: no match.
std::optional<std::string> FindStatusCode(const std::string& text);
std::optional<std::string> FindResponseObject(const std::string& text);
}  // namespace internal

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The current token while it is valid; otherwise a new one from the
  // refresh grant (which keeps the old refresh token when the answer has
  // none). Refresh errors are returned as they are.
  virtual Result<oauth::Token> Token() = 0;
};

class Config {
 public:
  Config(std::string server, std::shared_ptr<Client> client, std::shared_ptr<cache::Cache> cache);

  // The authorisation URL with client_id, redirect_uri (when set),
  // response_type=code, state and the extra `options` as query parameters.
  std::string AuthCodeURL(const std::string& state,
                          const std::vector<std::pair<std::string, std::string>>& options = {}) const;
  // The authorisation-code grant; errors converted.
  Result<oauth::Token> Exchange(const std::string& code) const;
  // The resource-owner password grant; errors converted.
  Result<oauth::Token> PasswordCredentialsToken(const std::string& username,
                                                const std::string& password) const;
  std::shared_ptr<oauth::TokenSource> TokenSource(const oauth::Token& token) const;
  // A token for an application access key: from the cache while its expiry
  // lies after now, else by a password grant at the application-key
  // endpoint (errors converted), then stored in the cache.
  Result<oauth::Token> ExchangeAppKeyForToken(const std::string& app_id,
                                              const std::string& access_key) const;
  // A token for a gateway key through the account request engine.
  Result<oauth::Token> ExchangeGatewayKeyForToken(const std::string& gateway_id,
                                                  const std::string& key) const;

  const std::string& Server() const { return server_; }
  // The transport under the flows; for tests (null: the process-wide one).
  Config& WithTransport(std::shared_ptr<accountutil::Transport> transport);

  // One token request with `form` at `url`; the flows' common step.
  Result<oauth::Token> RequestToken(const std::string& url,
                                    std::vector<std::pair<std::string, std::string>> form) const;

 private:
  std::string server_;
  std::shared_ptr<Client> client_;
  std::shared_ptr<cache::Cache> cache_;
  std::shared_ptr<accountutil::Transport> transport_;
};

// The configuration for `server` and `client` with the empty cache.
Config OAuth(std::string server, std::shared_ptr<Client> client);

}  // namespace vyn::oauth
