// The subscriptions of DefaultClient: the topic of each operation, and the
// library handlers that check a received message's topic, decode its body
// and hand it to the caller's handler with the IDs of the topic.
#include <string_view>

#include "core/types/records_json.h"
#include "mqtt/default_client.h"
#include "mqtt/topics.h"

namespace vyn::mqtt {
namespace {

// Copies the text byte for byte, embedded zeros included. The conversion to uint8_t is modulo 256,
// so a char of -1 becomes 255.
std::vector<uint8_t> Bytes(const std::string& payload) {
  return std::vector<uint8_t>(payload.begin(), payload.end());
}

// Uplinks and downlinks differ only in their record and their texts.
template <class Record, class Handler>
internal::MessageHandler TrafficMessages(Client& client, log::Logger ctx, Handler handler,
                                         std::string_view kind) {
  // Both texts are built once per subscription and kept in the handler. Their "%s" is left for
  // Warnf to fill in: with kind "uplink" the second reads "mqtt: could not unmarshal uplink: %s".
  std::string invalid_topic = "mqtt: received message on invalid " + std::string(kind) + " topic: %s";
  std::string undecodable = "mqtt: could not unmarshal " + std::string(kind) + ": %s";
  // The client is captured by reference while the logger, the caller's handler and the texts are
  // held by value. The client must therefore outlive the subscription's handler, but nothing else
  // from this call has to.
  return [&client, ctx, handler = std::move(handler), invalid_topic, undecodable](
             const std::string& topic, const std::string& payload) {
    // The topic is checked before the body is decoded, because the IDs handed on come from it. A
    // message on a topic that does not parse is logged and dropped.
    Result<DeviceTopic> t = ParseDeviceTopic(topic);
    if (!t.ok()) return ctx->Warnf(invalid_topic, topic);
    Record record;
    // A body that fails to decode ends here with a warning, so the caller's handler does not see a
    // partly filled record.
    if (errors::Error err = types::UnmarshalJSON(payload, record)) {
      return ctx->Warnf(undecodable, err);
    }
    // The topic says whose message this is, whatever the body claims.
    record.AppID = t->AppID;
    // The handler gets the same IDs twice, as arguments and in the record. Assigning them after
    // decoding is what keeps the two in agreement; done earlier, the body could overwrite them.
    record.DevID = t->DevID;
    handler(client, t->AppID, t->DevID, record);
  };
}

}  // namespace

// Builds the handler for raw device events: the body is passed on as bytes without decoding, so it
// need not be JSON. The result holds `this` and must not run after the client is gone.
internal::MessageHandler DefaultClient::DeviceEventMessages(DeviceEventHandler handler) {
  return [this, handler = std::move(handler)](const std::string& topic,
                                              const std::string& payload) {
    Result<DeviceTopic> t = ParseDeviceTopic(topic);
    if (!t.ok()) return ctx_->Warnf("mqtt: received message on invalid events topic: %s", topic);
    // The event type is taken from the received topic and not from the subscription, so the caller
    // learns which event this message carries.
    handler(*this, t->AppID, t->DevID, types::EventType(t->Field), Bytes(payload));
  };
}

// Puts a decoding step in front of an ActivationHandler and gives it to DeviceEventMessages as an
// ordinary event handler. The topic check and the IDs thus come from there, and only the body is
// dealt with here.
internal::MessageHandler DefaultClient::ActivationMessages(ActivationHandler handler) {
  // The inner handler does not capture `this`: it receives the client as an argument and needs its
  // own copy of the logger.
  log::Logger ctx = ctx_;
  return DeviceEventMessages([ctx, handler = std::move(handler)](
                                 Client& client, const std::string& appID,
                                 const std::string& devID, const types::EventType&,
                                 const std::vector<uint8_t>& payload) {
    types::Activation activation;
    // Views the event's bytes as text again without copying them. The view borrows from `payload`
    // and is valid only during this call.
    std::string_view body(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (errors::Error err = types::UnmarshalJSON(body, activation)) {
      return ctx->Warnf("mqtt: could not unmarshal activation: %s", err);
    }
    // As for uplinks and downlinks, the IDs of the topic replace those of the body, and this must
    // follow the decoding.
    activation.AppID = appID;
    activation.DevID = devID;
    handler(client, appID, devID, activation);
  });
}

// --- Uplink ------------------------------------------------------------------

TokenPtr DefaultClient::SubscribeDeviceUplink(const std::string& appID, const std::string& devID,
                                              UplinkHandler handler) {
  // The field is left empty, and UnsubscribeDeviceUplink builds its topic from the same four
  // parts. The two must change together, or an unsubscribe would name a different topic.
  return Subscribe(DeviceTopic{appID, devID, kUplink, ""}.String(),
                   TrafficMessages<types::UplinkMessage>(*this, ctx_, std::move(handler), "uplink"));
}
// The wider forms are the device form with empty IDs: no device ID here, neither ID in
// SubscribeUplink. Topic and handler are thus built in one place.
TokenPtr DefaultClient::SubscribeAppUplink(const std::string& appID, UplinkHandler handler) {
  return SubscribeDeviceUplink(appID, "", std::move(handler));
}
TokenPtr DefaultClient::SubscribeUplink(UplinkHandler handler) {
  return SubscribeDeviceUplink("", "", std::move(handler));
}
TokenPtr DefaultClient::UnsubscribeDeviceUplink(const std::string& appID, const std::string& devID) {
  return Unsubscribe(DeviceTopic{appID, devID, kUplink, ""}.String());
}
TokenPtr DefaultClient::UnsubscribeAppUplink(const std::string& appID) {
  return UnsubscribeDeviceUplink(appID, "");
}
TokenPtr DefaultClient::UnsubscribeUplink() { return UnsubscribeDeviceUplink("", ""); }

// --- Downlink ----------------------------------------------------------------

TokenPtr DefaultClient::SubscribeDeviceDownlink(const std::string& appID,
                                                const std::string& devID,
                                                DownlinkHandler handler) {
  // The record type is named explicitly because it cannot be deduced from the arguments; the
  // handler's type is.
  return Subscribe(
      DeviceTopic{appID, devID, kDownlink, ""}.String(),
      TrafficMessages<types::DownlinkMessage>(*this, ctx_, std::move(handler), "downlink"));
}
TokenPtr DefaultClient::SubscribeAppDownlink(const std::string& appID, DownlinkHandler handler) {
  return SubscribeDeviceDownlink(appID, "", std::move(handler));
}
TokenPtr DefaultClient::SubscribeDownlink(DownlinkHandler handler) {
  return SubscribeDeviceDownlink("", "", std::move(handler));
}
TokenPtr DefaultClient::UnsubscribeDeviceDownlink(const std::string& appID,
                                                  const std::string& devID) {
  return Unsubscribe(DeviceTopic{appID, devID, kDownlink, ""}.String());
}
TokenPtr DefaultClient::UnsubscribeAppDownlink(const std::string& appID) {
  return UnsubscribeDeviceDownlink(appID, "");
}
TokenPtr DefaultClient::UnsubscribeDownlink() { return UnsubscribeDeviceDownlink("", ""); }

// --- Events ------------------------------------------------------------------

TokenPtr DefaultClient::SubscribeDeviceEvents(const std::string& appID, const std::string& devID,
                                              const types::EventType& event,
                                              DeviceEventHandler handler) {
  // The event becomes the last part of the topic, and UnsubscribeDeviceEvents needs the same event
  // and IDs to arrive at the same topic.
  return Subscribe(DeviceTopic{appID, devID, kDeviceEvents, event.String()}.String(),
                   DeviceEventMessages(std::move(handler)));
}
TokenPtr DefaultClient::UnsubscribeDeviceEvents(const std::string& appID,
                                                const std::string& devID,
                                                const types::EventType& event) {
  return Unsubscribe(DeviceTopic{appID, devID, kDeviceEvents, event.String()}.String());
}

// Application events have a topic type and a parser of their own, without a device ID, so they
// cannot share DeviceEventMessages. The rest is alike: a bad topic is logged and dropped, and the
// body goes on as raw bytes.
TokenPtr DefaultClient::SubscribeAppEvents(const std::string& appID, const types::EventType& event,
                                           AppEventHandler handler) {
  // Holds `this` for the logger and the client argument, so the client must outlive this handler
  // too.
  auto messages = [this, handler = std::move(handler)](const std::string& topic,
                                                       const std::string& payload) {
    Result<ApplicationTopic> t = ParseApplicationTopic(topic);
    if (!t.ok()) return ctx_->Warnf("mqtt: received message on invalid events topic: %s", topic);
    handler(*this, t->AppID, types::EventType(t->Field), Bytes(payload));
  };
  return Subscribe(ApplicationTopic{appID, kAppEvents, event.String()}.String(), messages);
}
TokenPtr DefaultClient::UnsubscribeAppEvents(const std::string& appID,
                                             const types::EventType& event) {
  return Unsubscribe(ApplicationTopic{appID, kAppEvents, event.String()}.String());
}

// --- Activations -------------------------------------------------------------

TokenPtr DefaultClient::SubscribeDeviceActivations(const std::string& appID,
                                                   const std::string& devID,
                                                   ActivationHandler handler) {
  // Activations are device events with a fixed event name. The topic equals that of
  // SubscribeDeviceEvents with kActivationsEvent; only the handler differs, since it decodes the
  // body.
  return Subscribe(DeviceTopic{appID, devID, kDeviceEvents, kActivationsEvent.String()}.String(),
                   ActivationMessages(std::move(handler)));
}
TokenPtr DefaultClient::SubscribeAppActivations(const std::string& appID,
                                                ActivationHandler handler) {
  return SubscribeDeviceActivations(appID, "", std::move(handler));
}
TokenPtr DefaultClient::SubscribeActivations(ActivationHandler handler) {
  return SubscribeDeviceActivations("", "", std::move(handler));
}
TokenPtr DefaultClient::UnsubscribeDeviceActivations(const std::string& appID,
                                                     const std::string& devID) {
  // Goes through the event form, which yields the topic used when subscribing. The call is
  // therefore the same as unsubscribing from device events with kActivationsEvent.
  return UnsubscribeDeviceEvents(appID, devID, kActivationsEvent);
}
TokenPtr DefaultClient::UnsubscribeAppActivations(const std::string& appID) {
  return UnsubscribeDeviceActivations(appID, "");
}
TokenPtr DefaultClient::UnsubscribeActivations() { return UnsubscribeDeviceActivations("", ""); }

}  // namespace vyn::mqtt
