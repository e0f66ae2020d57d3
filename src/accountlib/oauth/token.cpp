#include "accountlib/oauth/token.h"

#include "accountlib/util/json_writer.h"

namespace vyn::oauth {

std::string Token::Type() const { return TokenType.empty() ? "Bearer" : TokenType; }

bool Token::Valid() const {
  if (AccessToken.empty()) return false;
  if (Expiry.IsZero()) return true;
  return Expiry.Add(-kExpiryDelta) > accountutil::Now();
}

std::string EncodeToken(const Token& t) {
  accountutil::JSONWriter w;
  w.BeginObject();
  w.StringMember("access_token", t.AccessToken);
  w.OptionalStringMember("token_type", t.TokenType);
  w.OptionalStringMember("refresh_token", t.RefreshToken);
  w.StringMember("expiry", accountutil::FormatRFC3339NanoLocal(t.Expiry));
  w.EndObject();
  return w.str();
}

errors::Error Decode(const accountutil::JSON& j, Token& t) {
  accountutil::FieldReader r(j);
  r.String("access_token", t.AccessToken);
  r.String("token_type", t.TokenType);
  r.String("refresh_token", t.RefreshToken);
  r.Time("expiry", t.Expiry);
  return r.error();
}

Result<Token> DecodeToken(std::string_view text) {
  Token t;
  if (errors::Error err = accountutil::DecodeText(text, t)) return err;
  return t;
}

}  // namespace vyn::oauth
