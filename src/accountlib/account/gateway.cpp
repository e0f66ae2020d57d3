#include "accountlib/account/gateway.h"

#include "accountlib/account/bodies.h"

namespace vyn::account {
namespace {

using accountutil::FieldReader;
using accountutil::JSONWriter;

void OptionalText(FieldReader& r, const char* key, std::optional<std::string>& out) {
  std::string value;
  bool present = false;
  JSON raw;
  r.Raw(key, raw);
  if (raw.is_null()) return;
  r.String(key, value);
  present = r.error().ok();
  if (present) out = value;
}

void WriteOptionalBool(JSONWriter& w, const char* key, const std::optional<bool>& v) {
  if (!v) return;
  w.Key(key);
  w.Bool(*v);
}

void WriteOptionalText(JSONWriter& w, const char* key, const std::optional<std::string>& v) {
  if (!v) return;
  w.Key(key);
  w.String(*v);
}

// The members every form of a gateway shares; "token" is left to the caller.
void DecodeGatewayMembers(FieldReader& r, Gateway& g) {
  r.String("id", g.ID);
  r.Bool("activated", g.Activated);
  r.String("frequency_plan", g.FrequencyPlan);
  r.String("frequency_plan_url", g.FrequencyPlanURL);
  r.Bool("auto_update", g.AutoUpdate);
  r.Bool("location_public", g.LocationPublic);
  r.Bool("status_public", g.StatusPublic);
  r.Bool("owner_public", g.OwnerPublic);
  r.Pointer("antenna_location", g.AntennaLocation);
  r.List("collaborators", g.Collaborators);
  r.String("key", g.Key);
  r.Object("attributes", g.Attributes);
  r.Pointer("router", g.Router);
  r.List("fallback_routers", g.FallbackRouters);
  r.Bool("beta_updates", g.BetaUpdates);
  r.Object("owner", g.Owner);
}

}  // namespace

Gateway GatewayResponse::ToGateway() const {
  account::Gateway g = Gateway;
  g.Token = GWToken ? std::make_shared<oauth::Token>(GWToken->Token()) : nullptr;
  return g;
}

errors::Error Decode(const JSON& j, Location& out) {
  FieldReader r(j);
  r.Double("longitude", out.Longitude);
  r.Double("latitude", out.Latitude);
  r.Int("altitude", out.Altitude);
  return r.error();
}

errors::Error Decode(const JSON& j, GatewayAttributes& out) {
  FieldReader r(j);
  OptionalText(r, "brand", out.Brand);
  OptionalText(r, "model", out.Model);
  OptionalText(r, "placement", out.Placement);
  OptionalText(r, "antenna_type", out.AntennaType);
  OptionalText(r, "antenna_model", out.AntennaModel);
  OptionalText(r, "description", out.Description);
  return r.error();
}

errors::Error Decode(const JSON& j, GatewayRouter& out) {
  FieldReader r(j);
  r.String("id", out.ID);
  r.String("address", out.NetAddress);
  r.String("mqtt_address", out.MQTTAddress);
  return r.error();
}

errors::Error Decode(const JSON& j, GatewayOwner& out) {
  FieldReader r(j);
  r.String("id", out.ID);
  r.String("username", out.Username);
  return r.error();
}

errors::Error Decode(const JSON& j, Gateway& out) {
  FieldReader r(j);
  DecodeGatewayMembers(r, out);
  r.Pointer("token", out.Token);
  return r.error();
}

errors::Error Decode(const JSON& j, GatewayResponse& out) {
  FieldReader r(j);
  DecodeGatewayMembers(r, out.Gateway);
  r.Pointer("token", out.GWToken);
  return r.error();
}

errors::Error Decode(const JSON& j, FrequencyPlan& out) {
  FieldReader r(j);
  r.String("id", out.ID);
  r.String("name", out.Name);
  r.String("description", out.Description);
  r.String("url", out.URL);
  r.Int("base_freq", out.BaseFrequency);
  return r.error();
}

void WriteJSON(JSONWriter& w, const Location& l) {
  w.BeginObject();
  w.DoubleMember("longitude", l.Longitude);
  w.DoubleMember("latitude", l.Latitude);
  w.IntMember("altitude", l.Altitude);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const GatewayAttributes& a) {
  w.BeginObject();
  WriteOptionalText(w, "brand", a.Brand);
  WriteOptionalText(w, "model", a.Model);
  WriteOptionalText(w, "placement", a.Placement);
  WriteOptionalText(w, "antenna_type", a.AntennaType);
  WriteOptionalText(w, "antenna_model", a.AntennaModel);
  WriteOptionalText(w, "description", a.Description);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const GatewayEdits& e) {
  w.BeginObject();
  w.OptionalStringMember("owner", e.Owner);
  WriteOptionalBool(w, "location_public", e.LocationPublic);
  WriteOptionalBool(w, "status_public", e.StatusPublic);
  WriteOptionalBool(w, "owner_public", e.OwnerPublic);
  w.OptionalStringMember("frequency_plan", e.FrequencyPlan);
  WriteOptionalBool(w, "auto_update", e.AutoUpdate);
  if (e.AntennaLocation) {
    w.Key("antenna_location");
    WriteJSON(w, *e.AntennaLocation);
  }
  if (e.Attributes) {
    w.Key("attributes");
    WriteJSON(w, *e.Attributes);
  }
  WriteOptionalText(w, "router", e.Router);
  if (e.FallbackRouters) {
    w.Key("fallback_routers");
    w.StringList(*e.FallbackRouters);
  }
  WriteOptionalBool(w, "beta_updates", e.BetaUpdates);
  w.EndObject();
}

namespace internal {
void WriteJSON(JSONWriter& w, const RegisterGatewayReq& r) {
  w.BeginObject();
  w.StringMember("id", r.ID);
  w.StringMember("frequency_plan", r.FrequencyPlan);
  if (r.AntennaLocation) {
    w.Key("antenna_location");
    account::WriteJSON(w, *r.AntennaLocation);
  }
  if (!r.Attributes.empty()) {
    w.Key("attributes");
    w.BeginObject();
    for (const auto& [key, value] : r.Attributes) {
      w.Key(key);
      w.Value(value);
    }
    w.EndObject();
  }
  w.OptionalStringMember("router", r.Router);
  w.EndObject();
}
}  // namespace internal

}  // namespace vyn::account
