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

// The field tables of these records: read by `DecodeText`, written by
// `WriteJSON` (fields.h).
template <class V, class R>
  requires FieldsOf<R, Location>
void VisitFields(V& visit, R& r) {
  visit("longitude", r.Longitude, Omit::kNever);
  visit("latitude", r.Latitude, Omit::kNever);
  visit("altitude", r.Altitude, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, GatewayAttributes>
void VisitFields(V& visit, R& r) {
  visit("brand", r.Brand, Omit::kEmpty);
  visit("model", r.Model, Omit::kEmpty);
  visit("placement", r.Placement, Omit::kEmpty);
  visit("antenna_type", r.AntennaType, Omit::kEmpty);
  visit("antenna_model", r.AntennaModel, Omit::kEmpty);
  visit("description", r.Description, Omit::kEmpty);
}

template <class V, class R>
  requires FieldsOf<R, GatewayRouter>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
  visit("address", r.NetAddress, Omit::kNever);
  visit("mqtt_address", r.MQTTAddress, Omit::kNever);
}

template <class V, class R>
  requires FieldsOf<R, GatewayOwner>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
  visit("username", r.Username, Omit::kNever);
}

// The members every form of a gateway shares; "token" differs.
template <class V, class R>
  requires FieldsOf<R, Gateway>
void VisitGatewayMembers(V& visit, R& g) {
  visit("id", g.ID, Omit::kNever);
  visit("activated", g.Activated, Omit::kNever);
  visit("frequency_plan", g.FrequencyPlan, Omit::kNever);
  visit("frequency_plan_url", g.FrequencyPlanURL, Omit::kNever);
  visit("auto_update", g.AutoUpdate, Omit::kNever);
  visit("location_public", g.LocationPublic, Omit::kNever);
  visit("status_public", g.StatusPublic, Omit::kNever);
  visit("owner_public", g.OwnerPublic, Omit::kNever);
  visit("antenna_location", g.AntennaLocation, Omit::kEmpty);
  visit("collaborators", g.Collaborators, Omit::kNever);
  visit("key", g.Key, Omit::kNever);
  visit("attributes", g.Attributes, Omit::kNever);
  visit("router", g.Router, Omit::kEmpty);
  visit("fallback_routers", g.FallbackRouters, Omit::kNever);
  visit("beta_updates", g.BetaUpdates, Omit::kNever);
  visit("owner", g.Owner, Omit::kNever);
}

// "token" in the OAuth token record's own form (as the gateway list has it).
template <class V, class R>
  requires FieldsOf<R, Gateway>
void VisitFields(V& visit, R& g) {
  VisitGatewayMembers(visit, g);
  visit("token", g.Token, Omit::kEmpty);
}

// "token" as the server's {"access_token","expires_in"}.
template <class V, class R>
  requires FieldsOf<R, GatewayResponse>
void VisitFields(V& visit, R& r) {
  VisitGatewayMembers(visit, r.Gateway);
  visit("token", r.GWToken, Omit::kEmpty);
}

template <class V, class R>
  requires FieldsOf<R, FrequencyPlan>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
  visit("name", r.Name, Omit::kNever);
  visit("description", r.Description, Omit::kNever);
  visit("url", r.URL, Omit::kNever);
  visit("base_freq", r.BaseFrequency, Omit::kNever);
}

// Only the members that are set.
template <class V, class R>
  requires FieldsOf<R, GatewayEdits>
void VisitFields(V& visit, R& e) {
  visit("owner", e.Owner, Omit::kEmpty);
  visit("location_public", e.LocationPublic, Omit::kEmpty);
  visit("status_public", e.StatusPublic, Omit::kEmpty);
  visit("owner_public", e.OwnerPublic, Omit::kEmpty);
  visit("frequency_plan", e.FrequencyPlan, Omit::kEmpty);
  visit("auto_update", e.AutoUpdate, Omit::kEmpty);
  visit("antenna_location", e.AntennaLocation, Omit::kEmpty);
  visit("attributes", e.Attributes, Omit::kEmpty);
  visit("router", e.Router, Omit::kEmpty);
  visit("fallback_routers", e.FallbackRouters, Omit::kEmpty);
  visit("beta_updates", e.BetaUpdates, Omit::kEmpty);
}

namespace internal {
struct RegisterGatewayReq {
  std::string ID;                             // "id"
  std::string FrequencyPlan;                  // "frequency_plan"
  std::shared_ptr<Location> AntennaLocation;  // "antenna_location", left out when absent
  std::map<std::string, JSON> Attributes;     // "attributes", left out when empty
  std::string Router;                         // "router", left out when empty
};

template <class V, class R>
  requires FieldsOf<R, RegisterGatewayReq>
void VisitFields(V& visit, R& r) {
  visit("id", r.ID, Omit::kNever);
  visit("frequency_plan", r.FrequencyPlan, Omit::kNever);
  visit("antenna_location", r.AntennaLocation, Omit::kEmpty);
  visit("attributes", r.Attributes, Omit::kEmpty);
  visit("router", r.Router, Omit::kEmpty);
}
}  // namespace internal

}  // namespace vyn::account
