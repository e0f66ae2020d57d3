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

#include "accountlib/oauth/token.h"
#include "accountlib/util/json_reader.h"
#include "accountlib/util/json_writer.h"
#include "accountlib/util/time.h"
#include "core/types/access_key.h"
#include "core/types/identifiers.h"

namespace vyn::account {

using accountutil::JSON;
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
  accountutil::Time Created;                    // "created"
  std::vector<Collaborator> Collaborators;      // "collaborators"
};

struct Component {
  std::string Type;                         // "type"
  std::string ID;                           // "id"
  accountutil::Time Created;                // "created"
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

struct Name {
  std::string First;  // "first"
  std::string Last;   // "last"
  // First, a blank, Last (the blank also when a part is empty).
  std::string String() const { return First + " " + Last; }
};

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

// Readers found by the engine for these records.
errors::Error Decode(const JSON& j, Collaborator& out);
errors::Error Decode(const JSON& j, Application& out);
errors::Error Decode(const JSON& j, Component& out);
errors::Error Decode(const JSON& j, OAuthClient& out);
errors::Error Decode(const JSON& j, Name& out);
errors::Error Decode(const JSON& j, Profile& out);
errors::Error Decode(const JSON& j, TokenResponse& out);

// Writer of an OAuth client as a request body.
void WriteJSON(accountutil::JSONWriter& w, const OAuthClient& client);

}  // namespace vyn::account

namespace vyn::types {
// The rights and identifiers of the core types, read by the same rules.
errors::Error Decode(const accountutil::JSON& j, AccessKey& out);
errors::Error Decode(const accountutil::JSON& j, AppEUI& out);
errors::Error Decode(const accountutil::JSON& j, Right& out);
}  // namespace vyn::types
