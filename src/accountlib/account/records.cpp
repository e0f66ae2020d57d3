/*
 * Decodes rights and application EUIs from JSON texts, looks up a collaborator's rights and dates
 * received tokens.
 */
#include "accountlib/account/records.h"

#include <algorithm>

namespace vyn::types {

errors::Error Decode(json::FieldReader& r, Right& out, std::string_view) {
  // A null counts as success and leaves `out` as it was.
  if (r.Null()) return {};
  std::string text;
  if (errors::Error err = r.String({}, text)) return err;
  out = Right(std::move(text));
  return {};
}

errors::Error Decode(json::FieldReader& r, AppEUI& out, std::string_view) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kString) return r.Mismatch({}, "AppEUI");
  Result<AppEUI> eui = ParseAppEUI(r.Text());
  if (!eui.ok()) return eui.error();
  out = *eui;
  return {};
}

}  // namespace vyn::types

namespace vyn::account {

bool Collaborator::HasRight(const Right& right) const {
  return std::find(Rights.begin(), Rights.end(), right) != Rights.end();
}

oauth::Token TokenResponse::Token() const {
  oauth::Token t;
  t.AccessToken = AccessToken;
  // The expiry counts from this call, not from the server's answer, so convert promptly: 3600
  // gives one hour from now.
  t.Expiry = accountutil::Now().Add(std::chrono::seconds(static_cast<int64_t>(ExpiresIn)));
  return t;
}

}  // namespace vyn::account
