// `ManagerClient`: the tool's client of one Handler. It holds the
// connection, the caller's identity and access token (sent with every call
// as the metadata "id" and "token") and offers one operation per call of
// the Handler's ApplicationManager service, plus the device address
// request. A failure comes back as "<what failed>: <cause>", the cause
// being the call's error as one of our kinds; nothing is retried, no
// deadline is set and nothing sent is checked here.
//
//   auto client = NewManagerClient(conn, token);
//   Result<handler::Device> dev = client->GetDevice("app", "dev");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/handler/client.h"
#include "core/types/devaddr.h"

namespace vyn::handlerclient {

// "client", then "-" and the user name and "@" and the host name, each part
// left out with its separator when empty.
std::string ClientIdentity(const std::string& user, const std::string& host);

class ManagerClient {
 public:
  ManagerClient(std::shared_ptr<rpc::Conn> conn, std::string access_token);

  // The client's own reader-writer lock, which guards the identity and the
  // token; a caller may hold it to keep both steady across several steps.
  // RLocker gives a lock object whose lock and unlock take and release the
  // read lock (for std::lock_guard and the like).
  class ReadLocker {
   public:
    explicit ReadLocker(std::shared_mutex& mu) : mu_(&mu) {}
    void lock() { mu_->lock_shared(); }
    void unlock() { mu_->unlock_shared(); }

   private:
    std::shared_mutex* mu_;
  };
  void Lock() { mu_.lock(); }
  void Unlock() { mu_.unlock(); }
  void RLock() { mu_.lock_shared(); }
  void RUnlock() { mu_.unlock_shared(); }
  ReadLocker RLocker() { return ReadLocker(mu_); }

  // Replace the identity or the token for the calls that follow.
  void SetID(std::string id);
  void UpdateAccessToken(std::string token);

  // A background context carrying "id" and "token".
  vynctx::Context GetContext() const;
  // GetContext() plus "limit" and "offset", each only when not 0; negative
  // values are sent as their unsigned 64-bit form.
  vynctx::Context GetContextWithLimitAndOffset(int limit, int offset) const;

  Result<handler::Application> GetApplication(const std::string& app_id);
  errors::Error SetApplication(const handler::Application& app);
  errors::Error RegisterApplication(const std::string& app_id);
  errors::Error DeleteApplication(const std::string& app_id);
  Result<handler::Device> GetDevice(const std::string& app_id, const std::string& dev_id);
  errors::Error SetDevice(const handler::Device& device);
  errors::Error DeleteDevice(const std::string& app_id, const std::string& dev_id);
  // The devices in the order received; empty when there are none.
  Result<std::vector<handler::Device>> GetDevicesForApplication(const std::string& app_id, int limit, int offset);
  // The same devices kept encoded in `out` (see EncodedDevices), for
  // applications too large to hold decoded.
  errors::Error GetDevicesForApplication(const std::string& app_id, int limit, int offset,
                                         handler::EncodedDevices& out);
  Result<types::DevAddr> GetDevAddr(std::vector<std::string> usage);
  Result<handler::DryUplinkResult> DryUplink(std::vector<uint8_t> payload, const handler::Application& app,
                                             uint32_t port);
  Result<handler::DryDownlinkResult> DryDownlinkWithPayload(std::vector<uint8_t> payload,
                                                            const handler::Application& app, uint32_t port);
  // The fields go as a compact JSON object, keys in ascending order; fields
  // that cannot be written as JSON give the encoder's error and send nothing.
  Result<handler::DryDownlinkResult> DryDownlinkWithFields(const std::map<std::string, nlohmann::json>& fields,
                                                           const handler::Application& app, uint32_t port);
  errors::Error SimulateUplink(const std::string& app_id, const std::string& dev_id, uint32_t port,
                               std::vector<uint8_t> payload);

  // Closes the connection; returns its close error.
  errors::Error Close();

 private:
  mutable std::shared_mutex mu_;  // guards id_ and access_token_
  std::string id_;
  std::string access_token_;
  std::shared_ptr<rpc::Conn> conn_;
  std::unique_ptr<handler::ApplicationManagerClient> application_manager_;
};

// A client with the identity of the current user and host. Never fails.
Result<std::unique_ptr<ManagerClient>> NewManagerClient(std::shared_ptr<rpc::Conn> conn, std::string access_token);

}  // namespace vyn::handlerclient
