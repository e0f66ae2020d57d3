#include "accountlib/account/bodies.h"

namespace vyn::account::internal {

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
  w.StringMember("name", r.Name);
  w.StringMember("id", r.AppID);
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
  w.OptionalStringMember("name", r.Name);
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
  w.StringMember("name", r.Name);
  w.Key("rights");
  WriteRights(w, r.Rights);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const ExchangeReq& r) {
  w.BeginObject();
  w.StringMember("username", r.Username);
  w.StringMember("password", r.Password);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const CreateComponentReq& r) {
  w.BeginObject();
  w.StringMember("id", r.ID);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const RegisterUserReq& r) {
  w.BeginObject();
  w.OptionalStringMember("username", r.Username);
  w.StringMember("email", r.Email);
  w.StringMember("password", r.Password);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const EditProfileReq& r) {
  w.BeginObject();
  w.OptionalStringMember("username", r.Username);
  w.OptionalStringMember("email", r.Email);
  if (r.Name) {
    w.Key("name");
    w.BeginObject();
    w.StringMember("first", r.Name->First);
    w.StringMember("last", r.Name->Last);
    w.EndObject();
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const EditPasswordReq& r) {
  w.BeginObject();
  w.StringMember("old_password", r.OldPassword);
  w.StringMember("password", r.Password);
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
