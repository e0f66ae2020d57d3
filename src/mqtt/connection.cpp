/*
 * Turns the module's C calls, which report their outcome by a numeric id, into tokens that callers
 * can wait on. Start files a token under a fresh id and makes the call; Completed, reached from a
 * library thread, finds the token by that id and finishes it. Received messages take a separate
 * path through Route, which compares the topic with the stored filters. Pending tokens and routes
 * have a lock each, and neither lock is held while a handler runs. Close stops the library first
 * and then fails whatever is still pending.
 */
#include "mqtt/connection.h"

#include "mqtt/module_loader.h"
#include "mqtt/topics.h"

namespace vyn::mqtt::internal {
namespace {

// How long Close lets a disconnect take before it stops the library anyway.
constexpr auto kCloseDisconnectBound = std::chrono::seconds(2);
// Room for the module's failure texts.
constexpr size_t kErrorSize = 512;

errors::Error ClosedError() { return errors::New("mqtt: client closed"); }

}  // namespace

// The module calls these on the library's threads; nothing may leave them
// by an exception.
struct Connection::Callbacks {
  // Both texts are copied by their given sizes, so a payload with zero bytes inside arrives whole.
  static void Message(void* context, const char* topic, size_t topic_size, const void* payload,
                      size_t payload_size) {
    try {
      static_cast<Connection*>(context)->Route(
          std::string(topic, topic_size),
          std::string(static_cast<const char*>(payload), payload_size));
    } catch (...) {
      // A handler that fails loses this one message.
    }
  }
  static void ConnectionLost(void* context, const char* cause) {
    try {
      auto* self = static_cast<Connection*>(context);
      if (self->options_.connection_lost) self->options_.connection_lost(cause);
    } catch (...) {
    }
  }
  static void Connected(void* context) {
    try {
      auto* self = static_cast<Connection*>(context);
      if (self->options_.connected) self->options_.connected();
    } catch (...) {
    }
  }
  static void Completed(void* context, unsigned long long id, const char* error) {
    try {
      static_cast<Connection*>(context)->Completed(id, error);
    } catch (...) {
    }
  }
};

// The options do not change after this, which is why the callbacks read them on the library's
// threads without a lock.
Connection::Connection(ConnectionOptions options) : options_(std::move(options)) {}

Result<std::unique_ptr<Connection>> Connection::New(ConnectionOptions options) {
  if (options.brokers.empty()) return errors::New("mqtt: no broker address");
  Result<const vyn_mqtt_module*> module = LoadModule();
  if (!module.ok()) return module.error();
  std::unique_ptr<Connection> c(new Connection(std::move(options)));
  c->module_ = *module;
  // The C strings handed over below must point into the object's own options, since `options` has
  // been moved from.
  const ConnectionOptions& o = c->options_;
  std::vector<const char*> brokers;
  for (const std::string& b : o.brokers) brokers.push_back(b.c_str());
  vyn_mqtt_options m{};
  m.brokers = brokers.data();
  m.broker_count = brokers.size();
  m.client_id = o.client_id.c_str();
  m.username = o.username.c_str();
  m.password = o.password.c_str();
  m.keep_alive_seconds = static_cast<int>(o.keep_alive.count());
  m.connect_timeout_seconds = static_cast<int>(o.connect_timeout.count());
  m.max_reconnect_interval_seconds = static_cast<int>(o.max_reconnect_interval.count());
  m.clean_session = o.clean_session ? 1 : 0;
  m.http_proxy = o.http_proxy.empty() ? nullptr : o.http_proxy.c_str();
  // The module hands this object's address back with every callback, so the object must stay where
  // it is: it lives on the heap and cannot be copied.
  m.callbacks = {c.get(), Callbacks::Message, Callbacks::ConnectionLost, Callbacks::Connected,
                 Callbacks::Completed};
  char error[kErrorSize] = {0};
  c->connection_ = c->module_->create(&m, error, sizeof error);
  if (c->connection_ == nullptr) return errors::New(error);
  return c;
}

Connection::~Connection() { Close(); }

void Connection::Close() {
  {
    // From here on new operations complete at once without the library.
    std::lock_guard lock(pending_mu_);
    // The destructor calls Close as well, so a second call has to return here before it reaches
    // the module.
    if (closed_) return;
    closed_ = true;
  }
  // No callback runs once this returns.
  module_->destroy(connection_, static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kCloseDisconnectBound).count()));
  connection_ = nullptr;
  std::map<unsigned long long, std::shared_ptr<CompletionToken>> left;
  {
    std::lock_guard lock(pending_mu_);
    left.swap(pending_);
  }
  for (auto& [_, token] : left) token->Complete(ClosedError());
}

void Connection::Completed(unsigned long long id, const char* error) {
  std::shared_ptr<CompletionToken> token;
  {
    std::lock_guard lock(pending_mu_);
    auto it = pending_.find(id);
    // A connect reports again after reconnections; nobody waits for that.
    if (it == pending_.end()) return;
    // Taking the token out of the map lets it complete after the lock is released, so a waiter it
    // wakes can start another operation at once.
    token = std::move(it->second);
    pending_.erase(it);
  }
  // A null error means success and becomes the empty Error.
  token->Complete(error == nullptr ? errors::Error() : errors::New(error));
}

template <class Call>
std::shared_ptr<CompletionToken> Connection::Start(Call call) {
  auto token = std::make_shared<CompletionToken>();
  unsigned long long id = 0;
  {
    std::lock_guard lock(pending_mu_);
    if (closed_) {
      token->Complete(ClosedError());
      return token;
    }
    id = next_id_++;
    // The token is filed before the call because the library may report from its own thread before
    // the call returns. Filed later, that report would find no entry and the token would stay
    // pending until Close.
    pending_[id] = token;
  }
  char error[kErrorSize] = {0};
  // A nonzero result means that the call was refused, so the entry goes and the token completes
  // here instead of in Completed.
  if (call(id, error, sizeof error) != 0) {
    {
      std::lock_guard lock(pending_mu_);
      pending_.erase(id);
    }
    token->Complete(errors::New(error));
  }
  return token;
}

std::shared_ptr<CompletionToken> Connection::Connect() {
  // Capturing by reference works here and in the operations below because Start runs the lambda
  // before it returns and does not keep it.
  return Start([&](unsigned long long id, char* error, size_t size) {
    return module_->connect(connection_, id, error, size);
  });
}

std::shared_ptr<CompletionToken> Connection::Disconnect(std::chrono::milliseconds quiesce) {
  return Start([&](unsigned long long id, char* error, size_t size) {
    return module_->disconnect(connection_, static_cast<int>(quiesce.count()), id, error, size);
  });
}

bool Connection::IsConnected() const {
  {
    std::lock_guard lock(pending_mu_);
    // Close leaves connection_ null, so a closed connection answers without asking the module.
    if (closed_) return false;
  }
  return module_->is_connected(connection_) != 0;
}

std::shared_ptr<CompletionToken> Connection::Publish(const std::string& topic, int qos,
                                                     bool retained, const std::string& payload) {
  return Start([&](unsigned long long id, char* error, size_t size) {
    return module_->publish(connection_, topic.c_str(), payload.data(), payload.size(), qos,
                            retained ? 1 : 0, id, error, size);
  });
}

std::shared_ptr<CompletionToken> Connection::Subscribe(const std::string& filter, int qos,
                                                       MessageHandler handler) {
  {
    std::lock_guard lock(routes_mu_);
    // The route is stored before the request goes out, since the broker may send a retained
    // message as soon as it accepts the subscription.
    routes_[filter] = std::move(handler);
  }
  return Start([&](unsigned long long id, char* error, size_t size) {
    return module_->subscribe(connection_, filter.c_str(), qos, id, error, size);
  });
}

std::shared_ptr<CompletionToken> Connection::Unsubscribe(const std::string& filter) {
  {
    std::lock_guard lock(routes_mu_);
    // From here on, messages still arriving for this filter go to other matching filters or to the
    // default handler, even before the broker confirms.
    routes_.erase(filter);
  }
  return Start([&](unsigned long long id, char* error, size_t size) {
    return module_->unsubscribe(connection_, filter.c_str(), id, error, size);
  });
}

// Handlers are copied under the lock and called without it, so a handler may itself subscribe or
// unsubscribe; routes_mu_ is not recursive and would deadlock. With the filters "+/devices/+/up"
// and "a/devices/+/up", the topic "a/devices/d/up" runs both handlers, in the map's order, "+"
// before "a". If one throws, the later ones miss this message and Callbacks::Message swallows the
// exception.
void Connection::Route(const std::string& topic, const std::string& payload) {
  std::vector<MessageHandler> matching;
  {
    std::lock_guard lock(routes_mu_);
    for (const auto& [filter, handler] : routes_) {
      if (TopicMatches(filter, topic)) matching.push_back(handler);
    }
  }
  if (matching.empty()) {
    // Without a default handler the message is dropped silently.
    if (options_.default_handler) options_.default_handler(topic, payload);
    return;
  }
  for (const MessageHandler& handler : matching) handler(topic, payload);
}

}  // namespace vyn::mqtt::internal
