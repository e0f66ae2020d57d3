#include "vynctl/util/oauth_client.h"

namespace vyn::util {
namespace {

// Hands out the token while it is valid. Renewal needs the account
// library's OAuth flows; until they are linked in, an expired token fails.
class StoredTokenSource : public TokenSource {
 public:
  explicit StoredTokenSource(oauth::Token token) : token_(std::move(token)) {}
  Result<oauth::Token> Token() override {
    if (token_.Valid()) return token_;
    if (token_.RefreshToken.empty()) {
      return errors::New("oauth2: token expired and refresh token is not set");
    }
    return errors::New("oauth2: cannot renew the token: the OAuth flows are not available");
  }

 private:
  oauth::Token token_;
};

}  // namespace

std::shared_ptr<TokenSource> AccountServerTokenSource(const oauth::Token& token) {
  return std::make_shared<StoredTokenSource>(token);
}

Result<oauth::Token> ExchangeAccessCode(const std::string&) {
  return errors::New("oauth2: the OAuth flows are not available");
}

}  // namespace vyn::util
