#include "accountlib/oauth/token.h"


namespace vyn::oauth {

std::string Token::Type() const { return TokenType.empty() ? "Bearer" : TokenType; }

bool Token::Valid() const {
  if (AccessToken.empty()) return false;
  if (Expiry.IsZero()) return true;
  return Expiry.Add(-kExpiryDelta) > accountutil::Now();
}

std::string EncodeToken(const Token& t) {
  json::Writer w;
  accountutil::WriteJSON(w, t);
  return w.str();
}

Result<Token> DecodeToken(std::string_view text) {
  Token t;
  if (errors::Error err = accountutil::DecodeText(text, t)) return err;
  return t;
}

}  // namespace vyn::oauth
