// The gateway and frequency-plan operations of the account client.
#include "accountlib/account/account.h"
#include "accountlib/account/bodies.h"

namespace vyn::account {

using namespace internal;  // the operation table and the bodies

Result<std::vector<Gateway>> Account::ListGateways() const {
  return Fetch<std::vector<Gateway>>(ops::kListGateways, {}, "");
}
Error Account::ListGateways(const std::function<void(Gateway&&)>& each) const {
  // Send gives the whole body as one string before any gateway is decoded, so after a failed
  // request `each` is not called at all.
  Result<std::string> body = Send(ops::kListGateways, {}, "");
  if (!body.ok()) return body.error();
  return accountutil::DecodeEach<Gateway>(*body, each);
}
Result<GatewayStream> Account::StreamGateways() const {
  Result<std::string> body = Send(ops::kListGateways, {}, "");
  if (!body.ok()) return body.error();
  // The stream takes over the body text by move, so `body` must not be read after this. Start has
  // to succeed before the stream reaches the caller; its error is returned in place of the stream.
  GatewayStream stream(std::move(*body));
  if (Error err = stream.Start()) return err;
  return stream;
}
Result<Gateway> Account::FindGateway(const std::string& gateway_id) const {
  // The ID is passed twice: once to fill the path and once to complete the scope. For "gw1" these
  // are "/api/v2/gateways/gw1" and "gateways:gw1".
  Result<GatewayResponse> res = Fetch<GatewayResponse>(ops::kFindGateway, {gateway_id}, gateway_id);
  if (!res.ok()) return res.error();
  return res->ToGateway();
}
Result<Gateway> Account::RegisterGateway(const std::string& gateway_id,
                                         const std::string& frequency_plan,
                                         const GatewaySettings& settings) const {
  // Both checks run before anything is sent, the ID first, so with both empty only the missing ID
  // is reported.
  if (gateway_id.empty()) return errors::New("Cannot create gateway: no ID given");
  if (frequency_plan.empty()) return errors::New("Cannot create gateway: no frequency plan given");
  // The values are matched to members by position. The ID and the plan are both strings, so
  // swapping them, or reordering the struct, would still compile and send them under the wrong
  // keys.
  RegisterGatewayReq req{gateway_id, frequency_plan, settings.AntennaLocation, settings.Attributes,
                         settings.Router};
  return FetchBody<Gateway>(ops::kRegisterGateway, {}, "", req);
}
Result<oauth::Token> Account::GetGatewayToken(const std::string& gateway_id) const {
  Result<TokenResponse> res = Fetch<TokenResponse>(ops::kGetGatewayToken, {gateway_id}, gateway_id);
  if (!res.ok()) return res.error();
  return res->Token();
}
Error Account::DeleteGateway(const std::string& gateway_id) const {
  return ErrorOf(Send(ops::kDeleteGateway, {gateway_id}, gateway_id));
}
Error Account::GrantGatewayRights(const std::string& gateway_id, const std::string& username,
                                  NullableList<Right> rights) const {
  // Two path places are filled, gateway first and then username, but the scope names the gateway
  // alone.
  return ErrorOf(SendBody(ops::kGrantGatewayRights, {gateway_id, username}, gateway_id,
                          GrantReq{std::move(rights)}));
}
Error Account::RetractGatewayRights(const std::string& gateway_id, const std::string& username) const {
  return ErrorOf(Send(ops::kRetractGatewayRights, {gateway_id, username}, gateway_id));
}
Error Account::EditGateway(const std::string& gateway_id, const GatewayEdits& edits) const {
  return ErrorOf(SendBody(ops::kEditGateway, {gateway_id}, gateway_id, edits));
}
Result<std::vector<Right>> Account::GatewayRights(const std::string& gateway_id) const {
  return Fetch<std::vector<Right>>(ops::kGatewayRights, {gateway_id}, gateway_id);
}
Result<std::vector<Collaborator>> Account::GatewayCollaborators(const std::string& gateway_id) const {
  return Fetch<std::vector<Collaborator>>(ops::kGatewayCollaborators, {gateway_id}, gateway_id);
}
Result<std::map<std::string, FrequencyPlan>> Account::FrequencyPlans() const {
  return Fetch<std::map<std::string, FrequencyPlan>>(ops::kFrequencyPlans, {}, "");
}

Error Account::TransferOwnership(const std::string& gateway_id, const std::string& owner) const {
  GatewayEdits edits;
  // Owner is a plain string that is omitted when empty, so an empty `owner` leaves the edit with
  // no members to write.
  edits.Owner = owner;
  return EditGateway(gateway_id, edits);
}
Error Account::ChangeFrequencyPlan(const std::string& gateway_id, const std::string& plan) const {
  GatewayEdits edits;
  edits.FrequencyPlan = plan;
  return EditGateway(gateway_id, edits);
}
Error Account::ChangeLocation(const std::string& gateway_id, double latitude, double longitude) const {
  GatewayEdits edits;
  // Location lists longitude first, while this method takes latitude first, so the two are crossed
  // here on purpose. Latitude 52.4 and longitude 4.9 become Location{4.9, 52.4, 0}; both are
  // doubles, so the compiler would not notice a mix-up.
  edits.AntennaLocation = Location{longitude, latitude, 0};
  return EditGateway(gateway_id, edits);
}
Error Account::ChangeAltitude(const std::string& gateway_id, int64_t altitude) const {
  GatewayEdits edits;
  edits.AntennaLocation = Location{0, 0, altitude};
  return EditGateway(gateway_id, edits);
}
Error Account::ChangeRouter(const std::string& gateway_id, const std::string& router) const {
  GatewayEdits edits;
  // Router is an optional, so assigning it marks it as set even when the text is empty, unlike
  // Owner and FrequencyPlan.
  edits.Router = router;
  return EditGateway(gateway_id, edits);
}

}  // namespace vyn::account
