// The request bodies of the account operations, each with its writer (keys
// in the order the server documents them) and, where a field is required,
// its check. Only the account client uses them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "accountlib/account/records.h"
#include "accountlib/util/json_writer.h"
#include "accountlib/util/validate.h"

namespace vyn::account::internal {

using accountutil::JSONWriter;

struct CreateApplicationReq {
  std::string Name;                          // "name"
  std::string AppID;                         // "id", required
  NullableList<types::AppEUI> EUIs;          // "euis"
};
struct EditAppReq {
  std::string Name;  // "name", left out when empty
};
struct GrantReq {
  NullableList<Right> Rights;  // "rights"
};
struct AddAccessKeyReq {
  std::string Name;             // "name", required
  NullableList<Right> Rights;   // "rights", required
};
struct ExchangeReq {
  std::string Username;  // "username"
  std::string Password;  // "password"
};
struct CreateComponentReq {
  std::string ID;  // "id", required
};
struct RegisterUserReq {
  std::string Username;  // "username", left out when empty
  std::string Email;     // "email"
  std::string Password;  // "password"
};
struct EditProfileReq {
  std::string Username;              // "username", left out when empty
  std::string Email;                 // "email", left out when empty
  std::shared_ptr<account::Name> Name;  // "name", left out when absent
};
struct EditPasswordReq {
  std::string OldPassword;  // "old_password"
  std::string Password;     // "password"
};

void WriteJSON(JSONWriter& w, const CreateApplicationReq& r);
void WriteJSON(JSONWriter& w, const EditAppReq& r);
void WriteJSON(JSONWriter& w, const GrantReq& r);
void WriteJSON(JSONWriter& w, const AddAccessKeyReq& r);
void WriteJSON(JSONWriter& w, const ExchangeReq& r);
void WriteJSON(JSONWriter& w, const CreateComponentReq& r);
void WriteJSON(JSONWriter& w, const RegisterUserReq& r);
void WriteJSON(JSONWriter& w, const EditProfileReq& r);
void WriteJSON(JSONWriter& w, const EditPasswordReq& r);

errors::Error Validate(const CreateApplicationReq& r);
errors::Error Validate(const AddAccessKeyReq& r);
errors::Error Validate(const CreateComponentReq& r);

// Shared pieces of the writers.
void WriteRights(JSONWriter& w, const NullableList<Right>& rights);

}  // namespace vyn::account::internal
