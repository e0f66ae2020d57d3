/*
 * Reads the claims out of a token's middle segment and answers questions about them. The token is
 * split, its payload decoded from Base64 and then from JSON into `Claims`; the access, rights and
 * time checks work on that result alone. A missing claim keeps its zero or empty value, which the
 * Verify methods treat as absent.
 */
#include "accountlib/claims/claims.h"

#include <algorithm>

#include "accountlib/util/time.h"
#include "common/format/format.h"
#include "utils/base64/base64.h"

namespace vyn::claims {
namespace {

bool Contains(const std::vector<types::Right>& rights, const types::Right& right) {
  return std::find(rights.begin(), rights.end(), right) != rights.end();
}

// An ID without an entry means no right; `find` is used so that a lookup never adds one.
bool RightIn(const std::map<std::string, std::vector<types::Right>>& map, std::string_view id,
             const types::Right& right) {
  auto it = map.find(std::string(id));
  return it != map.end() && Contains(it->second, right);
}

}  // namespace

errors::Error Decode(json::FieldReader& r, RightsByID& out, std::string_view key) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kObject) return r.Mismatch(key, "map");
  // Filled on the side and moved to `out` at the end, so an error halfway leaves `out` as it was.
  // A JSON null leaves it untouched too.
  RightsByID map;
  errors::Error err = r.Entries([&](const std::string& id) {
    std::vector<std::string> texts;
    errors::Error list = accountutil::Kinds::Read(r, texts, {});
    map[id] = std::vector<types::Right>(texts.begin(), texts.end());
    return list;
  });
  if (!err) out = std::move(map);
  return err;
}

// A token segment: URL-safe Base64, padded or not.
Result<std::string> DecodeSegment(std::string_view segment) {
  while (!segment.empty() && segment.back() == '=') segment.remove_suffix(1);
  // `kRawURL` is the unpadded form, which is why the "=" signs are stripped first.
  Result<std::vector<uint8_t>> bytes = base64::Decode(segment, base64::kRawURL);
  if (!bytes.ok()) return bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

Result<Claims> FromTokenWithoutValidation(std::string_view token) {
  // With exactly two dots, neither `find` below can miss. For "a.b*c.d" they give 1 and 5, so the
  // payload is the 3 characters from 2, "b*c".
  if (std::count(token.begin(), token.end(), '.') != 2) {
    return errors::New("Invalid access token segments");
  }
  const size_t first = token.find('.');
  const size_t second = token.find('.', first + 1);
  Result<std::string> payload = DecodeSegment(token.substr(first + 1, second - first - 1));
  if (!payload.ok()) return payload.error();
  Claims claims;
  if (errors::Error err = accountutil::DecodeText(*payload, claims)) return err;
  return claims;
}

bool Claims::HasScope(std::string_view scope) const {
  return std::find(Scope.begin(), Scope.end(), scope) != Scope.end();
}
bool Claims::AppAccess(std::string_view id) const { return HasScope("apps:" + std::string(id)); }
bool Claims::GatewayAccess(std::string_view id) const {
  return HasScope("gateways:" + std::string(id));
}
bool Claims::ComponentAccess(std::string_view id) const {
  return HasScope("components:" + std::string(id));
}
// Both parts are needed: rights listed for an app count for nothing without its "apps:" scope.
bool Claims::AppRight(std::string_view id, const types::Right& right) const {
  return AppAccess(id) && RightIn(Apps, id, right);
}
bool Claims::GatewayRight(std::string_view id, const types::Right& right) const {
  return GatewayAccess(id) && RightIn(Gateways, id, right);
}
bool Claims::ComponentRight(std::string_view id, const types::Right& right) const {
  return ComponentAccess(id) && RightIn(Components, id, right);
}

bool StandardClaims::VerifyAudience(std::string_view cmp, bool required) const {
  return Audience.empty() ? !required : Audience == cmp;
}
bool StandardClaims::VerifyExpiresAt(int64_t now, bool required) const {
  // The second of expiry itself still passes: with `ExpiresAt` 100, a `now` of 100 is valid and
  // 101 is not.
  return ExpiresAt == 0 ? !required : now <= ExpiresAt;
}
bool StandardClaims::VerifyIssuedAt(int64_t now, bool required) const {
  return IssuedAt == 0 ? !required : now >= IssuedAt;
}
bool StandardClaims::VerifyIssuer(std::string_view cmp, bool required) const {
  return Issuer.empty() ? !required : Issuer == cmp;
}
bool StandardClaims::VerifyNotBefore(int64_t now, bool required) const {
  return NotBefore == 0 ? !required : now >= NotBefore;
}

errors::Error StandardClaims::Valid() const {
  // Read once, so all three checks judge the same moment. The order decides the message when
  // several fail. Audience and issuer are not looked at here.
  const int64_t now = accountutil::Now().unix_seconds;
  if (!VerifyExpiresAt(now, false)) return errors::New("token is expired");
  if (!VerifyIssuedAt(now, false)) return errors::New("Token used before issued");
  if (!VerifyNotBefore(now, false)) return errors::New("token is not valid yet");
  return errors::Error();
}

}  // namespace vyn::claims
