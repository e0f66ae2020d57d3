// `DefaultClient`, the MQTT application client over one library connection
// (connection.h): connection with bounded retries, the connection handlers
// that renew every subscription after a reconnection, and the publish and
// subscribe operations of `Client` (mqtt.h), which publish.cpp and
// subscribe.cpp hold.
//
// The subscription table (topic -> the handler given to the library) is
// what a reconnection renews: with a clean session the broker forgets the
// subscriptions when the connection drops. It is guarded by one lock, and
// the connected handler renews from a copy.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "mqtt/connection.h"
#include "mqtt/mqtt.h"

namespace vyn::mqtt {

class DefaultClient : public Client {
 public:
  DefaultClient(log::Logger ctx, const std::string& id, const std::string& username,
                const std::string& password, const std::vector<std::string>& brokers);
  ~DefaultClient() override;

  // "<id>-<16 random characters>".
  const std::string& ClientID() const { return client_id_; }
  // The topics of the subscription table, sorted.
  std::vector<std::string> Subscriptions() const;

  errors::Error Connect() override;
  void Disconnect() override;
  bool IsConnected() const override;

  TokenPtr PublishActivation(const types::Activation& activation) override;
  TokenPtr PublishAppEvent(const std::string& appID, const types::EventType& event,
                           const EventValue& data) override;
  TokenPtr PublishDeviceEvent(const std::string& appID, const std::string& devID,
                              const types::EventType& event, const EventValue& data) override;
  TokenPtr PublishDownlink(const types::DownlinkMessage& message) override;
  TokenPtr PublishUplink(const types::UplinkMessage& message) override;
  TokenPtr PublishUplinkFields(const std::string& appID, const std::string& devID,
                               const PayloadFields& fields) override;

  TokenPtr SubscribeActivations(ActivationHandler handler) override;
  TokenPtr SubscribeAppActivations(const std::string& appID, ActivationHandler handler) override;
  TokenPtr SubscribeAppDownlink(const std::string& appID, DownlinkHandler handler) override;
  TokenPtr SubscribeAppEvents(const std::string& appID, const types::EventType& event,
                              AppEventHandler handler) override;
  TokenPtr SubscribeAppUplink(const std::string& appID, UplinkHandler handler) override;
  TokenPtr SubscribeDeviceActivations(const std::string& appID, const std::string& devID,
                                      ActivationHandler handler) override;
  TokenPtr SubscribeDeviceDownlink(const std::string& appID, const std::string& devID,
                                   DownlinkHandler handler) override;
  TokenPtr SubscribeDeviceEvents(const std::string& appID, const std::string& devID,
                                 const types::EventType& event,
                                 DeviceEventHandler handler) override;
  TokenPtr SubscribeDeviceUplink(const std::string& appID, const std::string& devID,
                                 UplinkHandler handler) override;
  TokenPtr SubscribeDownlink(DownlinkHandler handler) override;
  TokenPtr SubscribeUplink(UplinkHandler handler) override;

  TokenPtr UnsubscribeActivations() override;
  TokenPtr UnsubscribeAppActivations(const std::string& appID) override;
  TokenPtr UnsubscribeAppDownlink(const std::string& appID) override;
  TokenPtr UnsubscribeAppEvents(const std::string& appID, const types::EventType& event) override;
  TokenPtr UnsubscribeAppUplink(const std::string& appID) override;
  TokenPtr UnsubscribeDeviceActivations(const std::string& appID,
                                        const std::string& devID) override;
  TokenPtr UnsubscribeDeviceDownlink(const std::string& appID, const std::string& devID) override;
  TokenPtr UnsubscribeDeviceEvents(const std::string& appID, const std::string& devID,
                                   const types::EventType& event) override;
  TokenPtr UnsubscribeDeviceUplink(const std::string& appID, const std::string& devID) override;
  TokenPtr UnsubscribeDownlink() override;
  TokenPtr UnsubscribeUplink() override;

 private:
  void OnConnected();
  void OnConnectionLost(const std::string& cause);
  void OnUnhandled(const std::string& topic, const std::string& payload);

  // Publishes a finished body at PublishQoS, never retained.
  TokenPtr Publish(const std::string& topic, const std::string& body);
  // Records the subscription and subscribes at SubscribeQoS.
  TokenPtr Subscribe(const std::string& topic, internal::MessageHandler handler);
  TokenPtr Unsubscribe(const std::string& topic);
  // The library handlers that parse the topic, decode the body and call the
  // caller's handler.
  internal::MessageHandler ActivationMessages(ActivationHandler handler);
  internal::MessageHandler DeviceEventMessages(DeviceEventHandler handler);

  log::Logger ctx_;
  std::string client_id_;
  errors::Error setup_error_;
  mutable std::mutex subscriptions_mu_;
  std::map<std::string, internal::MessageHandler> subscriptions_;
  std::atomic<bool> reconnecting_{false};
  // Set when destruction starts: a late reconnection renews nothing.
  std::atomic<bool> closing_{false};
  // Last, so that it is destroyed first: its callbacks use the members above.
  std::unique_ptr<internal::Connection> mqtt_;
};

}  // namespace vyn::mqtt
