// The Handler manager client: identity, call contexts and the calls.
#include <pwd.h>
#include <unistd.h>

#include <mutex>

#include "api/handler/handlerclient/handlerclient.h"
#include "api/protocol/lorawan/device_address.h"
#include "common/grpc/vynctx/vynctx.h"
#include "utils/errors/place.h"

namespace vyn::handlerclient {

namespace {

// Looks up the effective user, so a process running under another user's rights reports that user.
// A failed lookup gives an empty string, which ClientIdentity then leaves out.
std::string UserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r puts the strings that pw points to in this buffer, so it must outlive the use of
  // found. An entry that does not fit makes the call fail and the name empty.
  std::vector<char> buf(16384);
  // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves found null, so
  // both must be tested.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name) return "";
  // Copied into the returned string before buf is destroyed.
  return found->pw_name;
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the array is offered, so the last byte stays zero and the name is
  // terminated even if the system cuts it short without a terminator.
  if (gethostname(name, sizeof(name) - 1) != 0) return "";
  return name;
}

// The call's error as one of our kinds, behind the operation's message; the
// error records the place of the operation (`place`, filled in where Reply
// or Done is called), which the logger shows as the field "source".
errors::Error Fail(const errors::Error& err, std::string_view message,
                   errors::SourceLocation place = errors::SourceLocation::current()) {
  // The conversion comes first so that the wrapped error already has one of our kinds; place is
  // passed on explicitly, or the recorded position would be this line.
  return errors::WrapHere(errors::FromGRPCError(err), message, place);
}

// Passes a good result through and turns a bad one into a wrapped error. The default for place is
// evaluated at the call, so calling this directly from the public operation is what records that
// operation; a helper in between would have to hand the place on.
template <class T>
Result<T> Reply(Result<T> r, std::string_view message,
                errors::SourceLocation place = errors::SourceLocation::current()) {
  if (!r.ok()) return Fail(r.error(), message, place);
  return r;
}

// Counterpart of Reply for calls that answer with an empty message: the reply is dropped, and a
// default-constructed Error, which tests false, means success.
errors::Error Done(const Result<api::Empty>& r, std::string_view message,
                   errors::SourceLocation place = errors::SourceLocation::current()) {
  return r.ok() ? errors::Error() : Fail(r.error(), message, place);
}

// The ID is copied in without calling Validate(), so an empty or malformed one goes out as given
// and any refusal comes back as the call's error.
handler::ApplicationIdentifier AppIdentifier(const std::string& app_id) {
  handler::ApplicationIdentifier id;
  id.AppID = app_id;
  return id;
}

handler::DeviceIdentifier DevIdentifier(const std::string& app_id, const std::string& dev_id) {
  handler::DeviceIdentifier id;
  id.AppID = app_id;
  id.DevID = dev_id;
  return id;
}

}  // namespace

// For example, ("ann", "box") gives "client-ann@box", ("", "box") gives "client@box", and two
// empty names give plain "client".
std::string ClientIdentity(const std::string& user, const std::string& host) {
  std::string id = "client";
  if (!user.empty()) id += "-" + user;
  if (!host.empty()) id += "@" + host;
  return id;
}

// Members are initialised in the order the class declares them, so conn_ must stay declared before
// application_manager_. The latter is built from conn_, because the parameter conn has been moved
// from by then.
ManagerClient::ManagerClient(std::shared_ptr<rpc::Conn> conn, std::string access_token)
    : id_(ClientIdentity(UserName(), HostName())),
      access_token_(std::move(access_token)),
      conn_(std::move(conn)),
      application_manager_(handler::NewApplicationManagerClient(conn_)) {}

Result<std::unique_ptr<ManagerClient>> NewManagerClient(std::shared_ptr<rpc::Conn> conn, std::string access_token) {
  return std::make_unique<ManagerClient>(std::move(conn), std::move(access_token));
}

// Waits until every reader has released the lock. The mutex is not recursive, so a thread that
// already holds it through Lock() must not call this.
void ManagerClient::SetID(std::string id) {
  std::unique_lock lock(mu_);
  id_ = std::move(id);
}

void ManagerClient::UpdateAccessToken(std::string token) {
  std::unique_lock lock(mu_);
  access_token_ = std::move(token);
}

// Both values are read under one shared lock, so neither setter can run between the two reads. The
// calls below obtain their context here, so each one picks up the identity and token current at
// that moment; none may be made by a thread holding Lock().
vynctx::Context ManagerClient::GetContext() const {
  std::shared_lock lock(mu_);
  return vynctx::OutgoingContextWithToken(vynctx::OutgoingContextWithID(vynctx::Background(), id_), access_token_);
}

// Takes no lock itself: GetContext() takes and releases it, and the limit and offset are not
// shared state.
vynctx::Context ManagerClient::GetContextWithLimitAndOffset(int limit, int offset) const {
  // Sign-extended, then read as unsigned: -1 goes out as 18446744073709551615.
  return vynctx::OutgoingContextWithLimitAndOffset(GetContext(), static_cast<uint64_t>(static_cast<int64_t>(limit)),
                                                   static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

// The pattern of the simple calls: a fresh context, the request record, then Reply or Done with
// the message that goes in front of the cause.
Result<handler::Application> ManagerClient::GetApplication(const std::string& app_id) {
  return Reply(application_manager_->GetApplication(GetContext(), AppIdentifier(app_id)),
               "Could not get application from Handler");
}

errors::Error ManagerClient::SetApplication(const handler::Application& app) {
  return Done(application_manager_->SetApplication(GetContext(), app), "Could not set application on Handler");
}

errors::Error ManagerClient::RegisterApplication(const std::string& app_id) {
  return Done(application_manager_->RegisterApplication(GetContext(), AppIdentifier(app_id)),
              "Could not register application on Handler");
}

errors::Error ManagerClient::DeleteApplication(const std::string& app_id) {
  return Done(application_manager_->DeleteApplication(GetContext(), AppIdentifier(app_id)),
              "Could not delete application from Handler");
}

Result<handler::Device> ManagerClient::GetDevice(const std::string& app_id, const std::string& dev_id) {
  return Reply(application_manager_->GetDevice(GetContext(), DevIdentifier(app_id, dev_id)),
               "Could not get device from Handler");
}

// The record is sent as it stands. A oneof member without a LoRaWAN record encodes to nothing, so
// the Handler receives it as a device with the oneof unset.
errors::Error ManagerClient::SetDevice(const handler::Device& device) {
  return Done(application_manager_->SetDevice(GetContext(), device), "Could not set device on Handler");
}

errors::Error ManagerClient::DeleteDevice(const std::string& app_id, const std::string& dev_id) {
  return Done(application_manager_->DeleteDevice(GetContext(), DevIdentifier(app_id, dev_id)),
              "Could not delete device from Handler");
}

// Fetches through the overload below and then decodes the whole list, so the encoded and the
// decoded devices are in memory together for a while.
Result<std::vector<handler::Device>> ManagerClient::GetDevicesForApplication(const std::string& app_id, int limit,
                                                                             int offset) {
  handler::EncodedDevices devices;
  // Returned unchanged, since the overload has already put the operation's message in front;
  // wrapping again would repeat it.
  if (errors::Error err = GetDevicesForApplication(app_id, limit, offset, devices)) return err;
  return devices.DecodeAll();
}

errors::Error ManagerClient::GetDevicesForApplication(const std::string& app_id, int limit, int offset,
                                                      handler::EncodedDevices& out) {
  Result<handler::EncodedDevices> list = application_manager_->GetEncodedDevicesForApplication(
      GetContextWithLimitAndOffset(limit, offset), AppIdentifier(app_id));
  // Leaves before out is touched, so a failed call keeps whatever the caller had there. Success
  // replaces the contents and does not append to them.
  if (!list.ok()) return Fail(list.error(), "Could not get devices for application from Handler");
  out = std::move(*list);
  return {};
}

Result<types::DevAddr> ManagerClient::GetDevAddr(std::vector<std::string> usage) {
  protocol::lorawan::DevAddrRequest request;
  request.Usage = std::move(usage);
  // This request belongs to another service, so a client for it is made on the same connection for
  // this one call. It is a temporary that ends with the statement, and only the reply outlives it.
  Result<protocol::lorawan::DevAddrResponse> reply =
      protocol::lorawan::NewDevAddrManagerClient(conn_)->GetDevAddr(GetContext(), request);
  // Uses Fail directly, because Reply would hand back the whole response and not the address
  // inside it.
  if (!reply.ok()) return Fail(reply.error(), "Could not get DevAddr from Handler");
  return reply->DevAddr;
}

// The payload is taken by value and moved into the request, while the application is copied and
// the caller's record stays as it was.
Result<handler::DryUplinkResult> ManagerClient::DryUplink(std::vector<uint8_t> payload,
                                                          const handler::Application& app, uint32_t port) {
  handler::DryUplinkMessage request;
  request.Payload = std::move(payload);
  request.App = app;
  request.Port = port;
  return Reply(application_manager_->DryUplink(GetContext(), request), "Could not dry-run uplink on Handler");
}

// Sends the same call as DryDownlinkWithFields, but sets Payload and leaves Fields empty.
Result<handler::DryDownlinkResult> ManagerClient::DryDownlinkWithPayload(std::vector<uint8_t> payload,
                                                                         const handler::Application& app,
                                                                         uint32_t port) {
  handler::DryDownlinkMessage request;
  request.Payload = std::move(payload);
  request.App = app;
  request.Port = port;
  return Reply(application_manager_->DryDownlink(GetContext(), request),
               "Could not dry-run downlink with payload on Handler");
}

Result<handler::DryDownlinkResult> ManagerClient::DryDownlinkWithFields(
    const std::map<std::string, nlohmann::json>& fields, const handler::Application& app, uint32_t port) {
  // Taken before the fields are encoded, so the call uses the identity and token as they were on
  // entry.
  vynctx::Context ctx = GetContext();
  handler::DryDownlinkMessage request;
  // The encoder throws, for instance, on a string that is not valid UTF-8. Catching it here keeps
  // to the class's way of reporting failures as values.
  try {
    // A std::map keeps the keys in ascending order. The JSON library's own
    // text, not json::Writer's: these are the bytes the Handler is sent, and
    // the writer escapes <, > and & and writes floats such as 2.0 otherwise.
    request.Fields = nlohmann::json(fields).dump();
  } catch (const nlohmann::json::exception& e) {
    // Returns before any call is made, with the encoder's text alone and without the "Could not
    // dry-run" message.
    return errors::New(e.what());
  }
  request.App = app;
  request.Port = port;
  return Reply(application_manager_->DryDownlink(ctx, request), "Could not dry-run downlink with fields on Handler");
}

// Only the IDs of the device go along, not an application record as in the dry runs.
errors::Error ManagerClient::SimulateUplink(const std::string& app_id, const std::string& dev_id, uint32_t port,
                                            std::vector<uint8_t> payload) {
  handler::SimulatedUplinkMessage request;
  request.AppID = app_id;
  request.DevID = dev_id;
  request.Payload = std::move(payload);
  request.Port = port;
  return Done(application_manager_->SimulateUplink(GetContext(), request), "Could not simulate uplink");
}

// The connection is shared with whoever passed it in and is also used by application_manager_, so
// closing it affects all of them.
errors::Error ManagerClient::Close() { return conn_->Close(); }

}  // namespace vyn::handlerclient
