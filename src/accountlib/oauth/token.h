// The OAuth 2.0 token record: what a login, a refresh or a key exchange
// gives, and what the tool keeps in its token file.
//
// JSON form, keys in this order: "access_token", "token_type" (left out when
// empty), "refresh_token" (left out when empty), "expiry" (RFC 3339 with
// fraction in the local zone; the zero time, meaning "never expires", is
// written as "0001-01-01T00:00:00Z"):
//
//   {"access_token":"a","refresh_token":"r","expiry":"2026-12-21T22:30:00Z"}
#pragma once

#include <chrono>
#include <string>

#include "accountlib/util/fields.h"
#include "accountlib/util/time.h"
#include "utils/errors/result.h"

namespace vyn::oauth {

// A token counts as expired this long before its expiry, so that it does not
// run out while a request is on its way.
inline constexpr std::chrono::seconds kExpiryDelta(10);

struct Token {
  std::string AccessToken;
  std::string TokenType;
  std::string RefreshToken;
  time::Instant Expiry;  // zero: never expires

  // "Bearer" when TokenType is empty.
  std::string Type() const;
  // True when the access token is set and the token has not expired
  // (expiry minus kExpiryDelta still after now; a zero expiry never expires).
  bool Valid() const;

  friend bool operator==(const Token&, const Token&) = default;
};

// The field table of the JSON form above.
template <class V, class R>
  requires accountutil::FieldsOf<R, Token>
void VisitFields(V& visit, R& t) {
  using accountutil::Omit;
  visit("access_token", t.AccessToken, Omit::kNever);
  visit("token_type", t.TokenType, Omit::kEmpty);
  visit("refresh_token", t.RefreshToken, Omit::kEmpty);
  visit("expiry", t.Expiry, Omit::kNever);
}

// Written through the table (fields.h).
using accountutil::WriteJSON;

// The JSON form above, without a line feed.
std::string EncodeToken(const Token& token);
// Reads the JSON form; unknown keys are ignored.
Result<Token> DecodeToken(std::string_view text);

}  // namespace vyn::oauth
