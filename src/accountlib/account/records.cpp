#include "accountlib/account/records.h"

#include <algorithm>

namespace vyn::types {

errors::Error Decode(const accountutil::JSON& j, Right& out) {
  std::string text;
  if (errors::Error err = accountutil::Decode(j, text)) return err;
  if (!j.is_null()) out = Right(text);
  return errors::Error();
}

errors::Error Decode(const accountutil::JSON& j, AppEUI& out) {
  if (j.is_null()) return errors::Error();
  if (!j.is_string()) return json::TypeError(j, "", "AppEUI");
  Result<AppEUI> eui = ParseAppEUI(j.get<std::string>());
  if (!eui.ok()) return eui.error();
  out = *eui;
  return errors::Error();
}

}  // namespace vyn::types

namespace vyn::account {

bool Collaborator::HasRight(const Right& right) const {
  return std::find(Rights.begin(), Rights.end(), right) != Rights.end();
}

oauth::Token TokenResponse::Token() const {
  oauth::Token t;
  t.AccessToken = AccessToken;
  t.Expiry = accountutil::Now().Add(std::chrono::seconds(static_cast<int64_t>(ExpiresIn)));
  return t;
}

}  // namespace vyn::account
