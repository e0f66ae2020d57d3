// The records the account server sends and receives about applications,
// collaborators, components, OAuth clients and the user's profile.
//
// Reading ignores unknown keys and leaves missing ones empty. Lists that are
// also written keep the difference between "never set" (absent: written as
// null) and "set to no elements" (written as []).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountlib/claims/claims.h"
#include "accountlib/oauth/token.h"
#include "accountlib/util/fields.h"
#include "accountlib/util/time.h"
#include "core/types/access_key.h"
#include "core/types/identifiers.h"

namespace vyn::types {
// An access key as a listing counts it (see the summaries below).
struct AccessKeySummary {
  std::string Name;
  std::string Key;
  accountutil::Counted<Right> Rights;
};
}  // namespace vyn::types

namespace vyn::account {

using accountutil::FieldsOf;
using accountutil::JSON;
using accountutil::Omit;
using accountutil::WriteJSON;
using types::Right;

// A list whose absence is written as null.
template <class T>
using NullableList = std::optional<std::vector<T>>;

struct Collaborator {
  std::string Username;       // "username", required
  std::vector<Right> Rights;  // "rights", required

  // True when `Rights` holds exactly this right.
  bool HasRight(const Right& right) const;
};

struct Application {
  std::string ID;                               // "id", required
  std::string Name;                             // "name"
  std::vector<types::AppEUI> EUIs;              // "euis"
  std::vector<types::AccessKey> AccessKeys;     // "access_keys"
  time::Instant Created;                        // "created"
  std::vector<Collaborator> Collaborators;      // "collaborators"
};

// Summaries: records read and checked member by member as the record they
// stand for is (the same errors for the same answer), of their lists only
// the lengths kept, for the listings that show how many there are (an
// access key's is types::AccessKeySummary, beside its table).
struct CollaboratorSummary {
  std::string Username;
  accountutil::Counted<Right> Rights;
};

struct ApplicationSummary {
  std::string ID;
  std::string Name;
  accountutil::Counted<types::AppEUI> EUIs;
  accountutil::Counted<types::AccessKeySummary> AccessKeys;
  time::Instant Created;
  accountutil::Counted<CollaboratorSummary> Collaborators;
};

struct Component {
  std::string Type;                         // "type"
  std::string ID;                           // "id"
  time::Instant Created;                    // "created"
  std::vector<Collaborator> Collaborators;  // "collaborators"
};

struct OAuthClient {
  std::string Name;                       // "name"
  std::string Description;                // "description"
  std::string Secret;                     // "secret", left out when empty
  std::string URI;                        // "uri", left out when empty
  NullableList<std::string> Grants;       // "grants"
  NullableList<std::string> Scope;        // "scope"
  bool Accepted = false;                  // "accepted"
  bool Rejected = false;                  // "rejected"
  bool Official = false;                  // "official"
};

// The one name record of the account side, shared with the token claims.
using claims::Name;

struct Profile {
  std::string Username;               // "username"
  std::string Email;                  // "email"
  std::shared_ptr<account::Name> Name;  // "name", may be absent
};

// The answer of the token exchanges: {"access_token", "expires_in"}.
struct TokenResponse {
  std::string AccessToken;
  uint64_t ExpiresIn = 0;
  // The OAuth token with this access token and the expiry now plus
  // `ExpiresIn` seconds; no type, no refresh token.
  oauth::Token Token() const;
};

// The field tables of these records: read by `DecodeText`, written by
// `WriteJSON` (fields.h).
template <class V, class R>
  requires FieldsOf<R, Collaborator> || FieldsOf<R, CollaboratorSummary>
void VisitFields(V& visit, R& r) {
  visit("username", r.Username, Omit::kNever);
  visit("rights", r.Rights, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, Application> || FieldsOf<R, ApplicationSummary>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
  visit("name", r.Name, Omit::kNever);
  visit("euis", r.EUIs, Omit::kNever);
  visit("access_keys", r.AccessKeys, Omit::kNever);
  visit("created", r.Created, Omit::kNever);
  visit("collaborators", r.Collaborators, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, Component>
void VisitFields(V& visit, R& r) {
  visit("type", r.Type, Omit::kNever);
  visit("id", r.ID, Omit::kNever);
  visit("created", r.Created, Omit::kNever);
  visit("collaborators", r.Collaborators, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, OAuthClient>
void VisitFields(V& visit, R& r) {
  visit("name", r.Name, Omit::kNever);
  visit("description", r.Description, Omit::kNever);
  visit("secret", r.Secret, Omit::kEmpty);
  visit("uri", r.URI, Omit::kEmpty);
  visit("grants", r.Grants, Omit::kNever);
  visit("scope", r.Scope, Omit::kNever);
  visit("accepted", r.Accepted, Omit::kNever);
  visit("rejected", r.Rejected, Omit::kNever);
  visit("official", r.Official, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, Profile>
void VisitFields(V& visit, R& r) {
  visit("username", r.Username, Omit::kNever);
  visit("email", r.Email, Omit::kNever);
  visit("name", r.Name, Omit::kEmpty);
}

template <class V, class R>
  requires FieldsOf<R, TokenResponse>
void VisitFields(V& visit, R& r) {
  visit("access_token", r.AccessToken, Omit::kNever);
  visit("expires_in", r.ExpiresIn, Omit::kNever);
}

}  // namespace vyn::account

namespace vyn::types {
// The rights and identifiers of the core types, read by the same rules: a
// text, worded without the member's key ("json: cannot unmarshal number into
// value of type AppEUI").
errors::Error Decode(json::FieldReader& r, AppEUI& out, std::string_view key);
errors::Error Decode(json::FieldReader& r, Right& out, std::string_view key);

template <class V, class R>
  requires accountutil::FieldsOf<R, AccessKey> || accountutil::FieldsOf<R, AccessKeySummary>
void VisitFields(V& visit, R& r) {
  using accountutil::Omit;
  visit("name", r.Name, Omit::kNever);
  visit("key", r.Key, Omit::kNever);
  visit("rights", r.Rights, Omit::kNever);
}
}  // namespace vyn::types
