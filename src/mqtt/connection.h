// The one connection to the broker, over the MQTT library: the library's
// options, its callbacks and its operations, with every library exception
// caught here and every operation's outcome delivered through our own
// `CompletionToken`. Callers above this file never see the library.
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

namespace mqtt {
class async_client;
class connect_options;
}  // namespace mqtt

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

  // Messages that match no subscription.
  MessageHandler default_handler;
  // The connection broke; the library reconnects by itself.
  std::function<void(const std::string& cause)> connection_lost;
  // A connection was made: the first one and every reconnection.
  std::function<void()> connected;
};

class Connection {
 public:
  // Fails when the library rejects the options (for example a broker URL
  // of an unknown scheme), with the library's text.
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
  class Operation;
  struct Pending;

  explicit Connection(ConnectionOptions options);
  void Route(const std::string& topic, const std::string& payload);
  // Runs one library call that reports through `op`; a thrown library
  // error completes `op` at once.
  template <class Call>
  std::shared_ptr<Operation> Start(Call call);

  ConnectionOptions options_;
  std::unique_ptr<::mqtt::connect_options> connect_options_;
  std::mutex routes_mu_;
  std::map<std::string, MessageHandler> routes_;
  std::unique_ptr<Pending> pending_;
  // Last, so that it is destroyed first: its callbacks use the members above.
  std::unique_ptr<::mqtt::async_client> client_;
};

// The text of a library failure: the server's refusal of a connection in
// words, else the library's message, else the library's text of the code.
std::string FailureText(int code, const std::string& message);

}  // namespace vyn::mqtt::internal
