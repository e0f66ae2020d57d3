// The MQTT application client: one connection to the network's MQTT broker
// through which a command publishes and subscribes to application traffic
// (uplinks, downlinks, activations and events) as JSON on the topics of
// topics.h.
//
//   std::unique_ptr<Client> client =
//       NewClient(ctx, "vynctl", username, password, {"tcp://broker:1883"});
//   if (errors::Error err = client->Connect()) ... "Could not connect to MQTT Broker (...)" ...
//   auto token = client->PublishDownlink(downlink);
//   token->Wait();
//   if (errors::Error err = token->Error()) ...
//   client->SubscribeUplink([](Client&, const std::string& appID,
//                              const std::string& devID, const types::UplinkMessage& up) {...});
//   client->Disconnect();
//
// Every operation but Connect reports its outcome only through its token;
// the client itself only logs warnings and notes. Handlers run on the MQTT
// library's thread, one message at a time, in arrival order; a message
// whose topic does not parse or whose body does not decode is logged as a
// warning and dropped. An empty application or device ID subscribes to all
// of them.
//
// Destroying the client disconnects it and stops the library's threads
// before the destructor returns; tokens still pending then complete with
// "mqtt: client closed". A handler must not destroy the client it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/log/log.h"
#include "core/types/events.h"
#include "core/types/records.h"
#include "mqtt/tokens.h"
#include "utils/errors/errors.h"

namespace vyn::mqtt {

// Connect: number of connection attempts, and the pause after each failed one.
inline constexpr int ConnectRetries = 10;
inline constexpr std::chrono::seconds ConnectRetryDelay{1};
// The quality of service of every publication and subscription.
inline constexpr int PublishQoS = 0;
inline constexpr int SubscribeQoS = 0;

// The event of device activations.
inline const types::EventType kActivationsEvent = "activations";

class Client;
using TokenPtr = std::shared_ptr<Token>;

using UplinkHandler = std::function<void(Client& client, const std::string& appID,
                                         const std::string& devID,
                                         const types::UplinkMessage& message)>;
using DownlinkHandler = std::function<void(Client& client, const std::string& appID,
                                           const std::string& devID,
                                           const types::DownlinkMessage& message)>;
using ActivationHandler = std::function<void(Client& client, const std::string& appID,
                                             const std::string& devID,
                                             const types::Activation& activation)>;
// The payload is the message body as received, undecoded.
using AppEventHandler = std::function<void(Client& client, const std::string& appID,
                                           const types::EventType& event,
                                           const std::vector<uint8_t>& payload)>;
using DeviceEventHandler = std::function<void(Client& client, const std::string& appID,
                                              const std::string& devID,
                                              const types::EventType& event,
                                              const std::vector<uint8_t>& payload)>;

// The data of a published event: one of the event records (written in
// their JSON form) or any JSON value.
using EventValue = std::variant<nlohmann::json, types::ErrorEventData,
                                types::ActivationEventData, types::DownlinkEventData>;

// Decoded payload fields of an uplink, by name; values may be nested objects.
using PayloadFields = std::map<std::string, nlohmann::json>;

class Client {
 public:
  virtual ~Client() = default;

  // Connects unless connected, in up to ConnectRetries attempts; fails with
  // "Could not connect to MQTT Broker (<last attempt's error>)".
  virtual errors::Error Connect() = 0;
  // Closes the connection, if there is one.
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;

  // On <app>/devices/<dev>/events/activations, the whole activation.
  virtual TokenPtr PublishActivation(const types::Activation& activation) = 0;
  // On <app>/events/<event>.
  virtual TokenPtr PublishAppEvent(const std::string& appID, const types::EventType& event,
                                   const EventValue& data) = 0;
  // On <app>/devices/<dev>/events/<event>.
  virtual TokenPtr PublishDeviceEvent(const std::string& appID, const std::string& devID,
                                      const types::EventType& event, const EventValue& data) = 0;
  // On <app>/devices/<dev>/down, the body without "app_id" and "dev_id".
  virtual TokenPtr PublishDownlink(const types::DownlinkMessage& message) = 0;
  // On <app>/devices/<dev>/up, the whole message.
  virtual TokenPtr PublishUplink(const types::UplinkMessage& message) = 0;
  // One publication per field and nested field, on <app>/devices/<dev>/up/<path>;
  // fields holding "*", "+" or NUL are skipped. The token completes when all
  // have, with the error of the last failed one in field order.
  virtual TokenPtr PublishUplinkFields(const std::string& appID, const std::string& devID,
                                       const PayloadFields& fields) = 0;

  // +/devices/+/events/activations
  virtual TokenPtr SubscribeActivations(ActivationHandler handler) = 0;
  virtual TokenPtr SubscribeAppActivations(const std::string& appID, ActivationHandler handler) = 0;
  virtual TokenPtr SubscribeAppDownlink(const std::string& appID, DownlinkHandler handler) = 0;
  // An empty event subscribes to every event (<app>/events/#).
  virtual TokenPtr SubscribeAppEvents(const std::string& appID, const types::EventType& event,
                                      AppEventHandler handler) = 0;
  virtual TokenPtr SubscribeAppUplink(const std::string& appID, UplinkHandler handler) = 0;
  virtual TokenPtr SubscribeDeviceActivations(const std::string& appID, const std::string& devID,
                                              ActivationHandler handler) = 0;
  virtual TokenPtr SubscribeDeviceDownlink(const std::string& appID, const std::string& devID,
                                           DownlinkHandler handler) = 0;
  // An empty event subscribes to every one-level event name (.../events/+).
  virtual TokenPtr SubscribeDeviceEvents(const std::string& appID, const std::string& devID,
                                         const types::EventType& event,
                                         DeviceEventHandler handler) = 0;
  virtual TokenPtr SubscribeDeviceUplink(const std::string& appID, const std::string& devID,
                                         UplinkHandler handler) = 0;
  // +/devices/+/down
  virtual TokenPtr SubscribeDownlink(DownlinkHandler handler) = 0;
  // +/devices/+/up
  virtual TokenPtr SubscribeUplink(UplinkHandler handler) = 0;

  // Each forms exactly the topic of the matching subscription.
  virtual TokenPtr UnsubscribeActivations() = 0;
  virtual TokenPtr UnsubscribeAppActivations(const std::string& appID) = 0;
  virtual TokenPtr UnsubscribeAppDownlink(const std::string& appID) = 0;
  virtual TokenPtr UnsubscribeAppEvents(const std::string& appID, const types::EventType& event) = 0;
  virtual TokenPtr UnsubscribeAppUplink(const std::string& appID) = 0;
  virtual TokenPtr UnsubscribeDeviceActivations(const std::string& appID,
                                                const std::string& devID) = 0;
  virtual TokenPtr UnsubscribeDeviceDownlink(const std::string& appID, const std::string& devID) = 0;
  virtual TokenPtr UnsubscribeDeviceEvents(const std::string& appID, const std::string& devID,
                                           const types::EventType& event) = 0;
  virtual TokenPtr UnsubscribeDeviceUplink(const std::string& appID, const std::string& devID) = 0;
  virtual TokenPtr UnsubscribeDownlink() = 0;
  virtual TokenPtr UnsubscribeUplink() = 0;
};

// A client for the brokers (URLs such as "tcp://host:1883", tried in this
// order) that logs through `ctx` (the default logger when null) and names
// itself "<id>-<16 random characters>". Makes no connection; a broker URL
// that the library rejects makes Connect fail with the library's reason.
std::unique_ptr<Client> NewClient(log::Logger ctx, const std::string& id,
                                  const std::string& username, const std::string& password,
                                  const std::vector<std::string>& brokers);

}  // namespace vyn::mqtt
