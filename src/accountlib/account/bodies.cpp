#include "accountlib/account/bodies.h"

namespace vyn::account::internal {

void WriteOptionalString(JSONWriter& w, const char* key, const std::string& value) {
  if (value.empty()) return;
  w.Key(key);
  w.String(value);
}

void WriteRights(JSONWriter& w, const NullableList<Right>& rights) {
  if (!rights) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (const auto& r : *rights) w.String(r.String());
  w.EndArray();
}

void WriteJSON(JSONWriter& w, const CreateApplicationReq& r) {
  w.BeginObject();
  w.Key("name");
  w.String(r.Name);
  w.Key("id");
  w.String(r.AppID);
  w.Key("euis");
  if (!r.EUIs) {
    w.Null();
  } else {
    w.BeginArray();
    for (const auto& eui : *r.EUIs) w.String(eui.String());
    w.EndArray();
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const EditAppReq& r) {
  w.BeginObject();
  WriteOptionalString(w, "name", r.Name);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const GrantReq& r) {
  w.BeginObject();
  w.Key("rights");
  WriteRights(w, r.Rights);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const AddAccessKeyReq& r) {
  w.BeginObject();
  w.Key("name");
  w.String(r.Name);
  w.Key("rights");
  WriteRights(w, r.Rights);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const ExchangeReq& r) {
  w.BeginObject();
  w.Key("username");
  w.String(r.Username);
  w.Key("password");
  w.String(r.Password);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const CreateComponentReq& r) {
  w.BeginObject();
  w.Key("id");
  w.String(r.ID);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const RegisterUserReq& r) {
  w.BeginObject();
  WriteOptionalString(w, "username", r.Username);
  w.Key("email");
  w.String(r.Email);
  w.Key("password");
  w.String(r.Password);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const EditProfileReq& r) {
  w.BeginObject();
  WriteOptionalString(w, "username", r.Username);
  WriteOptionalString(w, "email", r.Email);
  if (r.Name) {
    w.Key("name");
    w.BeginObject();
    w.Key("first");
    w.String(r.Name->First);
    w.Key("last");
    w.String(r.Name->Last);
    w.EndObject();
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const EditPasswordReq& r) {
  w.BeginObject();
  w.Key("old_password");
  w.String(r.OldPassword);
  w.Key("password");
  w.String(r.Password);
  w.EndObject();
}

errors::Error Validate(const CreateApplicationReq& r) {
  return accountutil::RequireFields({{"AppID", r.AppID.empty()}});
}

errors::Error Validate(const AddAccessKeyReq& r) {
  return accountutil::RequireFields({{"Name", r.Name.empty()}, {"Rights", !r.Rights || r.Rights->empty()}});
}

errors::Error Validate(const CreateComponentReq& r) {
  return accountutil::RequireFields({{"ID", r.ID.empty()}});
}

}  // namespace vyn::account::internal
