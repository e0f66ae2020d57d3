// The one connection to the broker, over the MQTT module (mqtt/paho, loaded
// on first use by module_loader.h): the connection's options, its callbacks
// and its operations, each operation's outcome delivered through our own
// `CompletionToken`. Only the module's C boundary is used here; callers
// above this file never see the library.
//
// Received messages are routed like the library's own router would: each
// subscription filter has a handler, a message goes to every handler whose
// filter matches its topic (one message at a time, on the library's
// thread), and a message that matches none goes to the default handler.
//
// Lifetime: `Close` (and the destructor) disconnects, stops the library
// (its threads end before it returns) and completes every still pending
// token with the error "mqtt: client closed"; no callback runs after it,
// and later operations complete at once with that error.
//
// Internal to the MQTT client.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mqtt/tokens.h"
#include "utils/errors/result.h"

struct vyn_mqtt_connection;
struct vyn_mqtt_module;

namespace vyn::mqtt::internal {

// Receives the topic and the payload of one message.
using MessageHandler = std::function<void(const std::string& topic, const std::string& payload)>;

struct ConnectionOptions {
  // Broker URLs ("tcp://host:port"), tried in this order.
  std::vector<std::string> brokers;
  std::string client_id;
  std::string username;
  std::string password;
  std::chrono::seconds keep_alive{30};
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds max_reconnect_interval{600};
  bool clean_session = true;
  // The HTTP proxy to tunnel through; empty for a direct connection.
  std::string http_proxy;

  // Messages that match no subscription.
  MessageHandler default_handler;
  // The connection broke; the library reconnects by itself.
  std::function<void(const std::string& cause)> connection_lost;
  // A connection was made: the first one and every reconnection.
  std::function<void()> connected;
};

class Connection {
 public:
  // Fails when the MQTT module cannot be loaded, or when the library
  // rejects the options (for example a broker URL of an unknown scheme),
  // with the library's text.
  static Result<std::unique_ptr<Connection>> New(ConnectionOptions options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Closes the connection for good; see Lifetime above.
  void Close();

  std::shared_ptr<CompletionToken> Connect();
  // Disconnects, allowing work in progress `quiesce` to finish.
  std::shared_ptr<CompletionToken> Disconnect(std::chrono::milliseconds quiesce);
  bool IsConnected() const;

  std::shared_ptr<CompletionToken> Publish(const std::string& topic, int qos, bool retained,
                                           const std::string& payload);
  // Routes matching messages to `handler` (replacing an earlier handler of
  // the same filter) and subscribes.
  std::shared_ptr<CompletionToken> Subscribe(const std::string& filter, int qos,
                                             MessageHandler handler);
  // Removes the route of `filter` and unsubscribes.
  std::shared_ptr<CompletionToken> Unsubscribe(const std::string& filter);

 private:
  struct Callbacks;

  explicit Connection(ConnectionOptions options);
  void Route(const std::string& topic, const std::string& payload);
  void Completed(unsigned long long id, const char* error);
  // Runs one module call that reports through the id it is given; a call
  // refused at once completes the token with the module's text.
  template <class Call>
  std::shared_ptr<CompletionToken> Start(Call call);

  ConnectionOptions options_;
  const vyn_mqtt_module* module_ = nullptr;
  std::mutex routes_mu_;
  std::map<std::string, MessageHandler> routes_;
  mutable std::mutex pending_mu_;
  std::map<unsigned long long, std::shared_ptr<CompletionToken>> pending_;
  unsigned long long next_id_ = 1;
  bool closed_ = false;
  vyn_mqtt_connection* connection_ = nullptr;
};

}  // namespace vyn::mqtt::internal
