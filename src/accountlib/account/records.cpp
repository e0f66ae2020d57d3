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
  if (!j.is_string()) return accountutil::TypeError(j, "", "AppEUI");
  Result<AppEUI> eui = ParseAppEUI(j.get<std::string>());
  if (!eui.ok()) return eui.error();
  out = *eui;
  return errors::Error();
}

errors::Error Decode(const accountutil::JSON& j, AccessKey& out) {
  accountutil::FieldReader r(j);
  r.String("name", out.Name);
  r.String("key", out.Key);
  r.List("rights", out.Rights);
  return r.error();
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

errors::Error Decode(const JSON& j, Collaborator& out) {
  accountutil::FieldReader r(j);
  r.String("username", out.Username);
  r.List("rights", out.Rights);
  return r.error();
}

errors::Error Decode(const JSON& j, Application& out) {
  accountutil::FieldReader r(j);
  r.String("id", out.ID);
  r.String("name", out.Name);
  r.List("euis", out.EUIs);
  r.List("access_keys", out.AccessKeys);
  r.Time("created", out.Created);
  r.List("collaborators", out.Collaborators);
  return r.error();
}

errors::Error Decode(const JSON& j, Component& out) {
  accountutil::FieldReader r(j);
  r.String("type", out.Type);
  r.String("id", out.ID);
  r.Time("created", out.Created);
  r.List("collaborators", out.Collaborators);
  return r.error();
}

errors::Error Decode(const JSON& j, OAuthClient& out) {
  accountutil::FieldReader r(j);
  r.String("name", out.Name);
  r.String("description", out.Description);
  r.String("secret", out.Secret);
  r.String("uri", out.URI);
  r.OptionalStringList("grants", out.Grants);
  r.OptionalStringList("scope", out.Scope);
  r.Bool("accepted", out.Accepted);
  r.Bool("rejected", out.Rejected);
  r.Bool("official", out.Official);
  return r.error();
}

errors::Error Decode(const JSON& j, Name& out) {
  accountutil::FieldReader r(j);
  r.String("first", out.First);
  r.String("last", out.Last);
  return r.error();
}

errors::Error Decode(const JSON& j, Profile& out) {
  accountutil::FieldReader r(j);
  r.String("username", out.Username);
  r.String("email", out.Email);
  r.Pointer("name", out.Name);
  return r.error();
}

errors::Error Decode(const JSON& j, TokenResponse& out) {
  accountutil::FieldReader r(j);
  r.String("access_token", out.AccessToken);
  r.Uint("expires_in", out.ExpiresIn);
  return r.error();
}

void WriteJSON(accountutil::JSONWriter& w, const OAuthClient& c) {
  w.BeginObject();
  w.StringMember("name", c.Name);
  w.StringMember("description", c.Description);
  w.OptionalStringMember("secret", c.Secret);
  w.OptionalStringMember("uri", c.URI);
  w.Key("grants");
  w.StringList(c.Grants);
  w.Key("scope");
  w.StringList(c.Scope);
  w.BoolMember("accepted", c.Accepted);
  w.BoolMember("rejected", c.Rejected);
  w.BoolMember("official", c.Official);
  w.EndObject();
}

}  // namespace vyn::account
