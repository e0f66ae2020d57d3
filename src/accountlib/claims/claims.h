// The claims of an account-server access token: who the user is, which
// scopes the token holds and the user's rights per application, gateway and
// component.
//
//   Result<Claims> c = claims::FromTokenWithoutValidation(token);
//   if (c.ok() && c->AppRight("demo", "settings")) ...
//
// The token is a JSON Web Token; its claims are read without checking the
// signature, which only the account server can do. The lookups are exact and
// case-sensitive, and a rights lookup also needs the matching scope.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "accountlib/util/fields.h"
#include "core/types/access_key.h"
#include "utils/errors/result.h"

namespace vyn::claims {

// The registered claims of a JSON Web Token.
struct StandardClaims {
  std::string Audience;   // "aud"
  int64_t ExpiresAt = 0;  // "exp", seconds since 1970; 0 = none
  std::string Id;         // "jti"
  int64_t IssuedAt = 0;   // "iat"
  std::string Issuer;     // "iss"
  int64_t NotBefore = 0;  // "nbf"
  std::string Subject;    // "sub"

  // The standard time checks against the account library's clock: fails with
  // "token is expired", "Token used before issued" or "token is not valid
  // yet"; times of 0 are not checked.
  errors::Error Valid() const;
  // `cmp` equals the audience; when `required` is false an empty audience
  // passes.
  bool VerifyAudience(std::string_view cmp, bool required) const;
  bool VerifyExpiresAt(int64_t now, bool required) const;
  bool VerifyIssuedAt(int64_t now, bool required) const;
  bool VerifyIssuer(std::string_view cmp, bool required) const;
  bool VerifyNotBefore(int64_t now, bool required) const;
};

// A person's name as the account server gives it, in tokens and profiles.
struct Name {
  std::string First;  // "first"
  std::string Last;   // "last"
  // First, a blank, Last (the blank also when a part is empty).
  std::string String() const { return First + " " + Last; }
};

template <class V, class R>
  requires accountutil::FieldsOf<R, Name>
void VisitFields(V& visit, R& r) {
  using accountutil::Omit;
  visit("first", r.First, Omit::kNever);
  visit("last", r.Last, Omit::kNever);
}

// The rights of the token's user per object ID. Read by its own rule: a
// value that is not an object is worded "json: cannot unmarshal <kind> into
// field "<key>" of type map".
struct RightsByID : std::map<std::string, std::vector<types::Right>> {
  using map::map;
};
errors::Error Decode(json::FieldReader& r, RightsByID& out, std::string_view key);

struct Claims : StandardClaims {
  std::string Client;               // "client"
  std::vector<std::string> Scope;   // "scope"
  std::string Type;                 // "type"
  RightsByID Apps;                  // "apps"
  RightsByID Gateways;              // "gateways"
  RightsByID Components;            // "components"
  std::string Username;             // "username"
  std::string Email;                // "email"
  claims::Name Name;                // "name"

  // True when `Scope` holds exactly `scope`.
  bool HasScope(std::string_view scope) const;
  bool AppAccess(std::string_view app_id) const;              // "apps:" + ID
  bool GatewayAccess(std::string_view gateway_id) const;      // "gateways:" + ID
  bool ComponentAccess(std::string_view component_id) const;  // "components:" + ID
  // The scope of the object and the right in its rights list.
  bool AppRight(std::string_view app_id, const types::Right& right) const;
  bool GatewayRight(std::string_view gateway_id, const types::Right& right) const;
  bool ComponentRight(std::string_view component_id, const types::Right& right) const;
  const std::string& GetIssuer() const { return Issuer; }
};

// The claims' keys; the rights maps come last, so that their errors come
// after those of the other keys.
template <class V, class R>
  requires accountutil::FieldsOf<R, Claims>
void VisitFields(V& visit, R& c) {
  using accountutil::Omit;
  visit("aud", c.Audience, Omit::kNever);
  visit("exp", c.ExpiresAt, Omit::kNever);
  visit("jti", c.Id, Omit::kNever);
  visit("iat", c.IssuedAt, Omit::kNever);
  visit("iss", c.Issuer, Omit::kNever);
  visit("nbf", c.NotBefore, Omit::kNever);
  visit("sub", c.Subject, Omit::kNever);
  visit("client", c.Client, Omit::kNever);
  visit("scope", c.Scope, Omit::kNever);
  visit("type", c.Type, Omit::kNever);
  visit("username", c.Username, Omit::kNever);
  visit("email", c.Email, Omit::kNever);
  visit("name", c.Name, Omit::kNever);
  visit("apps", c.Apps, Omit::kNever);
  visit("gateways", c.Gateways, Omit::kNever);
  visit("components", c.Components, Omit::kNever);
}

// The claims in the payload of `token`. Fails with "Invalid access token
// segments" when the token does not have exactly three dot-separated parts,
// with "illegal base64 data at input byte N" for a payload that is not
// base64url (padding optional), and with the JSON reader's error.
Result<Claims> FromTokenWithoutValidation(std::string_view token);

// The base64url decoding of one token segment; "=" padding is optional.
Result<std::string> DecodeSegment(std::string_view segment);

}  // namespace vyn::claims
