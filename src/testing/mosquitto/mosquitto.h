// A real mosquitto broker for tests: started on a free 127.0.0.1 port with a
// configuration written to a fresh temporary directory (listener on
// 127.0.0.1 only, persistence off), ready to accept connections when the
// constructor returns, stopped and cleaned up by the destructor.
//
//   vyn::testing::Mosquitto broker;                  // anonymous clients allowed
//   client = mqtt::NewClient(logger, "vynctl", "", "", {broker.URL()});
//   broker.Restart();                                // same port, clients see a drop
//   EXPECT_TRUE(broker.WaitForLog("u'alice'"));      // what the broker saw
//
//   vyn::testing::Mosquitto secured({.users = {{"alice", "secret"}}});
//
// With `users` set only those users may connect (anonymous clients are
// refused); `acl` lines, in mosquitto's acl_file syntax, restrict topics (a
// line before any "user" line applies to anonymous clients). The broker's
// own log (every connection with its client ID, keep-alive and user name,
// every subscription) is readable through `Log` and `WaitForLog`.
//
// The broker runs as a child process that the system ends when the thread
// that started it ends, so a crashed test leaves no broker behind: create
// and restart it from the test's own thread. Not thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vyn::testing {

struct MosquittoOptions {
  // User name -> password; empty allows anonymous clients.
  std::map<std::string, std::string> users = {};
  // Access-control lines (acl_file syntax); empty means no restriction.
  std::vector<std::string> acl = {};
};

class Mosquitto {
 public:
  // Starts the broker; aborts the test program when that is impossible.
  explicit Mosquitto(MosquittoOptions options = {});
  ~Mosquitto();
  Mosquitto(const Mosquitto&) = delete;
  Mosquitto& operator=(const Mosquitto&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:<port>", the form of the setting "mqtt-address".
  std::string Address() const;
  // "localhost:<port>": an "mqtt-address" for which the tool presents no
  // application credentials (the name resolves to the same listener).
  std::string LocalhostAddress() const;
  // "tcp://127.0.0.1:<port>", the form the MQTT client takes.
  std::string URL() const;

  // Stops the broker process and waits for its end; clients lose their
  // connection. Does nothing when it is not running.
  void Stop();
  // Starts the broker again on the same port and waits until it accepts
  // connections; false (with the reason on stderr) when it could not.
  bool Start();
  // Stop, then Start; aborts the test program when the start fails.
  void Restart();
  bool Running() const { return pid_ > 0; }

  // The broker's log so far, over all its runs.
  std::string Log() const;
  // Waits until the log holds `text`; false when it did not in time.
  bool WaitForLog(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void WriteConfig() const;
  // Launches the process and waits until the port accepts; false when the
  // process ended first or the wait ran out.
  bool Launch(std::string& reason);

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  MosquittoOptions options_;
};

}  // namespace vyn::testing
