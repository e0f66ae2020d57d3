// The request bodies of the account operations, each with its field table
// (keys in the order the server documents them) and, where a field is required,
// its check; and the small answers that only one operation reads. Only the
// account client uses them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "accountlib/account/records.h"
#include "accountlib/util/fields.h"
#include "accountlib/util/validate.h"

namespace vyn::account::internal {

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

// The field tables of the bodies, written by `WriteJSON` (fields.h).
template <class V, class R>
  requires FieldsOf<R, CreateApplicationReq>
void VisitFields(V& visit, R& r) {
  visit("name", r.Name, Omit::kNever);
  visit("id", r.AppID, Omit::kNever);
  visit("euis", r.EUIs, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, EditAppReq>
void VisitFields(V& visit, R& r) {
  visit("name", r.Name, Omit::kEmpty);
}
template <class V, class R>
  requires FieldsOf<R, GrantReq>
void VisitFields(V& visit, R& r) {
  visit("rights", r.Rights, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, AddAccessKeyReq>
void VisitFields(V& visit, R& r) {
  visit("name", r.Name, Omit::kNever);
  visit("rights", r.Rights, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, ExchangeReq>
void VisitFields(V& visit, R& r) {
  visit("username", r.Username, Omit::kNever);
  visit("password", r.Password, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, CreateComponentReq>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, RegisterUserReq>
void VisitFields(V& visit, R& r) {
  visit("username", r.Username, Omit::kEmpty);
  visit("email", r.Email, Omit::kNever);
  visit("password", r.Password, Omit::kNever);
}
template <class V, class R>
  requires FieldsOf<R, EditProfileReq>
void VisitFields(V& visit, R& r) {
  visit("username", r.Username, Omit::kEmpty);
  visit("email", r.Email, Omit::kEmpty);
  visit("name", r.Name, Omit::kEmpty);
}
template <class V, class R>
  requires FieldsOf<R, EditPasswordReq>
void VisitFields(V& visit, R& r) {
  visit("old_password", r.OldPassword, Omit::kNever);
  visit("password", r.Password, Omit::kNever);
}

// The answer of GenerateEUI: {"eui"}.
struct GenEUIRes {
  types::AppEUI EUI;
};
template <class V, class R>
  requires FieldsOf<R, GenEUIRes>
void VisitFields(V& visit, R& r) {
  visit("eui", r.EUI, Omit::kNever);
}

// The answer of ComponentToken: {"token", "expires"}; the expiry is read so
// that a malformed answer is noticed.
struct ComponentTokenRes {
  std::string Token;
  time::Instant Expires;
};
template <class V, class R>
  requires FieldsOf<R, ComponentTokenRes>
void VisitFields(V& visit, R& r) {
  visit("token", r.Token, Omit::kNever);
  visit("expires", r.Expires, Omit::kNever);
}

errors::Error Validate(const CreateApplicationReq& r);
errors::Error Validate(const AddAccessKeyReq& r);
errors::Error Validate(const CreateComponentReq& r);

}  // namespace vyn::account::internal
