#include "mqtt/connection.h"

#include <mqtt/async_client.h>

#include "mqtt/topics.h"

namespace vyn::mqtt::internal {
namespace {

// How long the destructor lets a disconnect take before it stops the
// library anyway.
constexpr auto kCloseDisconnectBound = std::chrono::seconds(2);

errors::Error ClosedError() { return errors::New("mqtt: client closed"); }

errors::Error FromException(const std::exception& e) {
  if (const auto* m = dynamic_cast<const ::mqtt::exception*>(&e)) {
    return errors::New(FailureText(m->get_return_code(), m->get_message()));
  }
  return errors::New(e.what());
}

}  // namespace

std::string FailureText(int code, const std::string& message) {
  // The refusals of MQTT 3.1.1's CONNACK, which the library reports as the
  // failure code of a connect.
  static const char* const kRefusals[] = {
      "unacceptable protocol version", "identifier rejected", "server unavailable",
      "bad user name or password", "not authorized"};
  if (code >= 1 && code <= 5) return std::string("connection refused: ") + kRefusals[code - 1];
  if (!message.empty()) return message;
  std::string text = ::mqtt::exception::error_str(code);
  return text.empty() ? "MQTT error " + std::to_string(code) : text;
}

struct Connection::Pending {
  std::mutex mu;
  std::map<const Operation*, std::shared_ptr<Operation>> ops;
  // The library reports to a connect's listener again after every later
  // (re)connection of the client, so connect operations live as long as
  // the library client.
  std::vector<std::shared_ptr<Operation>> connects;
  bool closed = false;
};

// One library operation: its token for the caller and its listener for the
// library. The pending table keeps it alive until the library reports.
class Connection::Operation : public CompletionToken, public ::mqtt::iaction_listener {
 public:
  explicit Operation(Pending& pending) : pending_(pending) {}

  void on_success(const ::mqtt::token&) override { Finish({}); }
  void on_failure(const ::mqtt::token& tok) override {
    // The library's token is complete by now; its own check throws the
    // failure with the library's message, which the token has no getter for.
    errors::Error err;
    try {
      const_cast<::mqtt::token&>(tok).try_wait();
      err = errors::New(FailureText(tok.get_return_code(), ""));
    } catch (const std::exception& e) {
      err = FromException(e);
    }
    Finish(err);
  }

  // Completes the token and leaves the pending table. The library does not
  // touch its listener after this call, so this may be the last reference.
  void Finish(errors::Error err) {
    std::shared_ptr<Operation> self;
    {
      std::lock_guard lock(pending_.mu);
      auto it = pending_.ops.find(this);
      if (it != pending_.ops.end()) {
        self = std::move(it->second);
        pending_.ops.erase(it);
      }
    }
    Complete(std::move(err));
  }

 private:
  Pending& pending_;
};

Connection::Connection(ConnectionOptions options)
    : options_(std::move(options)), pending_(std::make_unique<Pending>()) {}

Result<std::unique_ptr<Connection>> Connection::New(ConnectionOptions options) {
  if (options.brokers.empty()) return errors::New("mqtt: no broker address");
  std::unique_ptr<Connection> c(new Connection(std::move(options)));
  const ConnectionOptions& o = c->options_;
  try {
    auto opts = std::make_unique<::mqtt::connect_options>();
    opts->set_mqtt_version(MQTTVERSION_3_1_1);
    opts->set_servers(std::make_shared<::mqtt::string_collection>(o.brokers));
    opts->set_keep_alive_interval(o.keep_alive);
    opts->set_connect_timeout(o.connect_timeout);
    opts->set_clean_session(o.clean_session);
    opts->set_automatic_reconnect(std::chrono::seconds(1), o.max_reconnect_interval);
    if (!o.username.empty()) opts->set_user_name(o.username);
    if (!o.password.empty()) opts->set_password(o.password);
    c->connect_options_ = std::move(opts);

    c->client_ = std::make_unique<::mqtt::async_client>(o.brokers.front(), o.client_id, nullptr);
    Connection* self = c.get();
    c->client_->set_message_callback([self](::mqtt::const_message_ptr m) {
      if (m) self->Route(m->get_topic(), m->get_payload_str());
    });
    c->client_->set_connection_lost_handler([self](const std::string& cause) {
      if (self->options_.connection_lost) self->options_.connection_lost(cause);
    });
    c->client_->set_connected_handler([self](const std::string&) {
      if (self->options_.connected) self->options_.connected();
    });
  } catch (const std::exception& e) {
    return FromException(e);
  }
  return c;
}

Connection::~Connection() { Close(); }

void Connection::Close() {
  {
    // From here on new operations complete at once without the library.
    std::lock_guard lock(pending_->mu);
    if (pending_->closed) return;
    pending_->closed = true;
  }
  if (client_) {
    try {
      // Also when not connected: a disconnect ends the library's own
      // reconnection attempts.
      bool connected = client_->is_connected();
      ::mqtt::token_ptr token = client_->disconnect(0);
      if (connected) token->wait_for(kCloseDisconnectBound);
    } catch (const std::exception&) {
      // Not connected, or gone already; destroying the library client
      // closes what is left.
    }
    client_.reset();
  }
  std::map<const Operation*, std::shared_ptr<Operation>> left;
  std::vector<std::shared_ptr<Operation>> connects;
  {
    std::lock_guard lock(pending_->mu);
    left.swap(pending_->ops);
    connects.swap(pending_->connects);
  }
  for (auto& [_, op] : left) op->Complete(ClosedError());
}

template <class Call>
std::shared_ptr<Connection::Operation> Connection::Start(Call call) {
  auto op = std::make_shared<Operation>(*pending_);
  {
    std::lock_guard lock(pending_->mu);
    if (pending_->closed) {
      op->Complete(ClosedError());
      return op;
    }
    pending_->ops[op.get()] = op;
  }
  try {
    call(*op);
  } catch (const std::exception& e) {
    op->Finish(FromException(e));
  }
  return op;
}

std::shared_ptr<CompletionToken> Connection::Connect() {
  std::shared_ptr<Operation> op =
      Start([&](Operation& op) { client_->connect(*connect_options_, nullptr, op); });
  std::lock_guard lock(pending_->mu);
  pending_->connects.push_back(op);
  return op;
}

std::shared_ptr<CompletionToken> Connection::Disconnect(std::chrono::milliseconds quiesce) {
  return Start([&](Operation& op) {
    client_->disconnect(static_cast<int>(quiesce.count()), nullptr, op);
  });
}

bool Connection::IsConnected() const {
  {
    // Not held while the library is asked: its callbacks take this lock.
    std::lock_guard lock(pending_->mu);
    if (pending_->closed) return false;
  }
  return client_->is_connected();
}

std::shared_ptr<CompletionToken> Connection::Publish(const std::string& topic, int qos,
                                                     bool retained, const std::string& payload) {
  return Start([&](Operation& op) {
    client_->publish(::mqtt::message::create(topic, payload, qos, retained), nullptr, op);
  });
}

std::shared_ptr<CompletionToken> Connection::Subscribe(const std::string& filter, int qos,
                                                       MessageHandler handler) {
  {
    std::lock_guard lock(routes_mu_);
    routes_[filter] = std::move(handler);
  }
  return Start([&](Operation& op) { client_->subscribe(filter, qos, nullptr, op); });
}

std::shared_ptr<CompletionToken> Connection::Unsubscribe(const std::string& filter) {
  {
    std::lock_guard lock(routes_mu_);
    routes_.erase(filter);
  }
  return Start([&](Operation& op) { client_->unsubscribe(filter, nullptr, op); });
}

void Connection::Route(const std::string& topic, const std::string& payload) {
  std::vector<MessageHandler> matching;
  {
    std::lock_guard lock(routes_mu_);
    for (const auto& [filter, handler] : routes_) {
      if (TopicMatches(filter, topic)) matching.push_back(handler);
    }
  }
  if (matching.empty()) {
    if (options_.default_handler) options_.default_handler(topic, payload);
    return;
  }
  for (const MessageHandler& handler : matching) handler(topic, payload);
}

}  // namespace vyn::mqtt::internal
