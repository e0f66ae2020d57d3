// A plain MQTT client for tests that checks what really crosses a broker,
// independently of the MQTT client under test: it records every message on
// the topics it subscribed to and publishes raw bodies.
//
//   vyn::testing::Mosquitto broker;
//   vyn::testing::MQTTProbe probe(broker);
//   ASSERT_TRUE(probe.Subscribe("+/devices/+/down"));
//   ... the code under test publishes a downlink ...
//   auto seen = probe.WaitFor(1);
//   EXPECT_EQ(seen[0].topic, "app/devices/dev/down");
//
//   ASSERT_TRUE(probe.Publish("app/devices/dev/up", R"({"port":1})"));
//
// Operations wait for the broker's acknowledgement (bounded); the probe
// connects in its constructor (aborting the test program when it cannot)
// and disconnects in its destructor. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/mosquitto/mosquitto.h"

namespace mqtt {
class async_client;
}

namespace vyn::testing {

class MQTTProbe {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retained = false;
  };

  explicit MQTTProbe(const Mosquitto& broker, std::string username = "",
                     std::string password = "");
  ~MQTTProbe();
  MQTTProbe(const MQTTProbe&) = delete;
  MQTTProbe& operator=(const MQTTProbe&) = delete;

  // Subscribes at QoS 0; false when the broker refused or did not answer.
  bool Subscribe(const std::string& filter);
  // Publishes at QoS 0, not retained; false when it could not be sent.
  bool Publish(const std::string& topic, const std::string& payload);

  // Waits until at least n messages arrived (at most `timeout`) and returns
  // all that arrived so far, in arrival order.
  std::vector<Message> WaitFor(size_t n,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<Message> Messages() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
  // Last, so that it is destroyed first: its callbacks use the members above.
  std::unique_ptr<::mqtt::async_client> client_;
};

}  // namespace vyn::testing
