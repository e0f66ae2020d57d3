// The gateway records of the account server: the register entry of a
// gateway, its location, attributes and routers, the options of a
// registration, the edits of one, and the server's frequency plans.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountlib/account/records.h"

namespace vyn::account {

struct Location {
  double Longitude = 0;  // "longitude"
  double Latitude = 0;   // "latitude"
  int64_t Altitude = 0;  // "altitude"
};

// Six texts, each absent when unset and written only when set.
struct GatewayAttributes {
  std::optional<std::string> Brand;         // "brand"
  std::optional<std::string> Model;         // "model"
  std::optional<std::string> Placement;     // "placement"
  std::optional<std::string> AntennaType;   // "antenna_type"
  std::optional<std::string> AntennaModel;  // "antenna_model"
  std::optional<std::string> Description;   // "description"
};

struct GatewayRouter {
  std::string ID;           // "id"
  std::string NetAddress;   // "address"
  std::string MQTTAddress;  // "mqtt_address"
};

struct GatewayOwner {
  std::string ID;        // "id"
  std::string Username;  // "username"
};

struct Gateway {
  std::string ID;                              // "id"
  bool Activated = false;                      // "activated"
  std::string FrequencyPlan;                   // "frequency_plan"
  std::string FrequencyPlanURL;                // "frequency_plan_url"
  bool AutoUpdate = false;                     // "auto_update"
  bool LocationPublic = false;                 // "location_public"
  bool StatusPublic = false;                   // "status_public"
  bool OwnerPublic = false;                    // "owner_public"
  std::shared_ptr<Location> AntennaLocation;   // "antenna_location"
  std::vector<Collaborator> Collaborators;     // "collaborators"
  std::string Key;                             // "key": the gateway's access key
  std::shared_ptr<oauth::Token> Token;         // "token"
  GatewayAttributes Attributes;                // "attributes"
  std::shared_ptr<GatewayRouter> Router;       // "router"
  std::vector<GatewayRouter> FallbackRouters;  // "fallback_routers"
  bool BetaUpdates = false;                    // "beta_updates"
  GatewayOwner Owner;                          // "owner"
};

// Options of RegisterGateway. The fallback routers are kept for callers but
// not sent: the registration body has no place for them.
struct GatewaySettings {
  std::shared_ptr<Location> AntennaLocation;
  std::map<std::string, JSON> Attributes;
  std::string Router;
  std::vector<std::string> FallbackRouters;
};

// The body of EditGateway: only the members that are set are written (a set
// boolean even when false, a set list even when empty; Owner and
// FrequencyPlan when not empty).
struct GatewayEdits {
  std::string Owner;                                     // "owner"
  std::optional<bool> LocationPublic;                    // "location_public"
  std::optional<bool> StatusPublic;                      // "status_public"
  std::optional<bool> OwnerPublic;                       // "owner_public"
  std::string FrequencyPlan;                             // "frequency_plan"
  std::optional<bool> AutoUpdate;                        // "auto_update"
  std::optional<Location> AntennaLocation;               // "antenna_location"
  std::optional<GatewayAttributes> Attributes;           // "attributes"
  std::optional<std::string> Router;                     // "router": the router's ID
  std::optional<std::vector<std::string>> FallbackRouters;  // "fallback_routers"
  std::optional<bool> BetaUpdates;                       // "beta_updates"
};

struct FrequencyPlan {
  std::string ID;             // "id"
  std::string Name;           // "name"
  std::string Description;    // "description"
  std::string URL;            // "url"
  int64_t BaseFrequency = 0;  // "base_freq"
};

// A gateway as single gateways are read: the "token" member is the
// server's {"access_token","expires_in"}, turned into a token with an expiry.
struct GatewayResponse {
  account::Gateway Gateway;
  std::shared_ptr<TokenResponse> GWToken;
  // The gateway with `Token` from GWToken (expiry now plus "expires_in").
  account::Gateway ToGateway() const;
};

errors::Error Decode(const JSON& j, Location& out);
errors::Error Decode(const JSON& j, GatewayAttributes& out);
errors::Error Decode(const JSON& j, GatewayRouter& out);
errors::Error Decode(const JSON& j, GatewayOwner& out);
// "token" in the OAuth token record's own form (as the gateway list has it).
errors::Error Decode(const JSON& j, Gateway& out);
errors::Error Decode(const JSON& j, GatewayResponse& out);
errors::Error Decode(const JSON& j, FrequencyPlan& out);

void WriteJSON(accountutil::JSONWriter& w, const Location& l);
void WriteJSON(accountutil::JSONWriter& w, const GatewayAttributes& a);
void WriteJSON(accountutil::JSONWriter& w, const GatewayEdits& e);

namespace internal {
struct RegisterGatewayReq {
  std::string ID;                             // "id"
  std::string FrequencyPlan;                  // "frequency_plan"
  std::shared_ptr<Location> AntennaLocation;  // "antenna_location", left out when absent
  std::map<std::string, JSON> Attributes;     // "attributes", left out when empty
  std::string Router;                         // "router", left out when empty
};
void WriteJSON(accountutil::JSONWriter& w, const RegisterGatewayReq& r);
}  // namespace internal

}  // namespace vyn::account
