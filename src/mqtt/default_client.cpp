/*
 * Adds retries, logging and renewed subscriptions to one internal::Connection. If that connection
 * cannot be built, the constructor keeps the error, and later operations return it in their
 * result. Subscribe and Unsubscribe maintain a map of topics and handlers, which OnConnected
 * replays on the library's thread after a loss, because a clean session leaves the broker with no
 * memory of them.
 */
#include "mqtt/default_client.h"

#include <thread>

#include "common/format/format.h"
#include "mqtt/proxy.h"
#include "utils/random/random.h"

namespace vyn::mqtt {
namespace {

// How long Connect waits for one attempt before it warns; it then waits on
// without a limit of its own (the library's connect time-out ends it).
constexpr auto kSlowConnect = std::chrono::seconds(1);
// The grace time of a disconnect for work in progress.
constexpr auto kDisconnectQuiesce = std::chrono::milliseconds(25);
// The most Disconnect waits for the library to confirm.
constexpr auto kDisconnectBound = std::chrono::seconds(5);

}  // namespace

// The random suffix keeps clients with the same `id` apart, as a broker drops the older of two
// connections that share a client id. "vynctl" gives 6 + 1 + 16 = 23 characters.
DefaultClient::DefaultClient(log::Logger ctx, const std::string& id, const std::string& username,
                             const std::string& password, const std::vector<std::string>& brokers)
    : ctx_(ctx ? std::move(ctx) : log::Get()),
      client_id_(format::Sprintf("%s-%s", id, random::testdata::Global().String(16))) {
  internal::ConnectionOptions o;
  o.brokers = brokers;
  o.client_id = client_id_;
  o.username = username;
  o.password = password;
  // The first broker alone decides the proxy, which then holds for the whole list.
  if (!brokers.empty()) o.http_proxy = ProxyFromEnvironment(brokers.front());
  o.default_handler = [this](const std::string& topic, const std::string& payload) {
    OnUnhandled(topic, payload);
  };
  o.connection_lost = [this](const std::string& cause) { OnConnectionLost(cause); };
  o.connected = [this] { OnConnected(); };
  Result<std::unique_ptr<internal::Connection>> c = internal::Connection::New(std::move(o));
  if (c.ok()) {
    mqtt_ = std::move(*c);
  } else {
    setup_error_ = c.error();
  }
}

DefaultClient::~DefaultClient() {
  // Set first, so that a connection coming up during shutdown renews no subscriptions.
  closing_ = true;
  Disconnect();
  // Stops the library; no handler of this client runs after this.
  if (mqtt_) mqtt_->Close();
}

std::unique_ptr<Client> NewClient(log::Logger ctx, const std::string& id,
                                  const std::string& username, const std::string& password,
                                  const std::vector<std::string>& brokers) {
  return std::make_unique<DefaultClient>(std::move(ctx), id, username, password, brokers);
}

void DefaultClient::OnUnhandled(const std::string& topic, const std::string& payload) {
  ctx_->Warnf("mqtt: received unhandled message: %v",
              format::Sprintf("%s (%d bytes)", topic, payload.size()));
}

void DefaultClient::OnConnectionLost(const std::string& cause) {
  ctx_->Warnf("mqtt: disconnected (%s), reconnecting...", cause.empty() ? "connection lost" : cause);
  // Tells the next OnConnected that there are subscriptions to renew; on a first connection the
  // flag is still false.
  reconnecting_ = true;
}

void DefaultClient::OnConnected() {
  ctx_->Info("mqtt: connected");
  if (!reconnecting_ || closing_) return;
  std::map<std::string, internal::MessageHandler> subscriptions;
  {
    std::lock_guard lock(subscriptions_mu_);
    // Working on a copy keeps the lock free for callers who subscribe or unsubscribe during the
    // renewal.
    subscriptions = subscriptions_;
  }
  for (const auto& [topic, handler] : subscriptions) {
    ctx_->Infof("mqtt: re-subscribing to topic: %s", topic);
    // Not awaited: this runs on the library's thread, which completes it.
    mqtt_->Subscribe(topic, SubscribeQoS, handler);
  }
  reconnecting_ = false;
}

errors::Error DefaultClient::Connect() {
  if (!mqtt_) return errors::New(format::Sprintf("Could not connect to MQTT Broker (%s)", setup_error_));
  // Returning here keeps a repeated Connect from logging or using up an attempt.
  if (mqtt_->IsConnected()) return {};
  errors::Error err;
  for (int attempt = 0; attempt < ConnectRetries; attempt++) {
    std::shared_ptr<CompletionToken> token = mqtt_->Connect();
    // The time-out only triggers the warning. If the broker answers after 1.5 s, the warning comes
    // at 1 s and Wait returns 0.5 s later, still within the same attempt.
    if (!token->WaitTimeout(kSlowConnect)) {
      ctx_->Warn("mqtt: connection took longer than expected...");
      token->Wait();
    }
    err = token->Error();
    if (!err) return {};
    ctx_->Warnf("mqtt: could not connect (%s), retrying...", err);
    std::this_thread::sleep_for(ConnectRetryDelay);
  }
  // Only the last attempt's error is returned; the earlier ones appear just in the log.
  return errors::New(format::Sprintf("Could not connect to MQTT Broker (%s)", err));
}

void DefaultClient::Disconnect() {
  // Makes a second call, or the destructor's call after an explicit one, do nothing.
  if (!mqtt_ || !mqtt_->IsConnected()) return;
  ctx_->Debug("mqtt: disconnecting");
  mqtt_->Disconnect(kDisconnectQuiesce)->WaitTimeout(kDisconnectBound);
}

bool DefaultClient::IsConnected() const { return mqtt_ && mqtt_->IsConnected(); }

std::vector<std::string> DefaultClient::Subscriptions() const {
  std::lock_guard lock(subscriptions_mu_);
  std::vector<std::string> topics;
  for (const auto& [topic, _] : subscriptions_) topics.push_back(topic);
  return topics;
}

TokenPtr DefaultClient::Publish(const std::string& topic, const std::string& body) {
  if (!mqtt_) return std::make_shared<SimpleToken>(setup_error_);
  // The false means not retained: the broker does not keep the message for later subscribers.
  return mqtt_->Publish(topic, PublishQoS, false, body);
}

TokenPtr DefaultClient::Subscribe(const std::string& topic, internal::MessageHandler handler) {
  {
    std::lock_guard lock(subscriptions_mu_);
    // The map gets a copy because the handler itself is moved into the connection below.
    // Subscribing to the same topic again replaces the entry.
    subscriptions_[topic] = handler;
  }
  if (!mqtt_) return std::make_shared<SimpleToken>(setup_error_);
  return mqtt_->Subscribe(topic, SubscribeQoS, std::move(handler));
}

TokenPtr DefaultClient::Unsubscribe(const std::string& topic) {
  {
    std::lock_guard lock(subscriptions_mu_);
    // Erased before the request, so a reconnection that starts after this does not bring the topic
    // back.
    subscriptions_.erase(topic);
  }
  if (!mqtt_) return std::make_shared<SimpleToken>(setup_error_);
  return mqtt_->Unsubscribe(topic);
}

}  // namespace vyn::mqtt
