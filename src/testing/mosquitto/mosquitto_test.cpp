/*
 * Runs the broker wrapper against a real mosquitto process: routing by topic filter, a restart on
 * the same port, and password and topic rules. Each test declares its broker before its probes, so
 * the probes are destroyed first.
 */
#include "testing/mosquitto/mosquitto.h"

#include <gtest/gtest.h>

#include "testing/mosquitto/probe.h"

namespace vyn::testing {
namespace {

TEST(Mosquitto, CarriesMessagesBetweenClients) {
  Mosquitto broker;
  EXPECT_EQ(broker.URL(), "tcp://127.0.0.1:" + std::to_string(broker.Port()));
  MQTTProbe receiver(broker), sender(broker);
  ASSERT_TRUE(receiver.Subscribe("a/+/c"));
  ASSERT_TRUE(sender.Publish("a/b/c", "hello"));
  // Sent between the two matching messages on purpose: if the filter let it through, it would
  // arrive second and fail the check of `seen[1]`.
  ASSERT_TRUE(sender.Publish("a/b/d", "not matched"));
  ASSERT_TRUE(sender.Publish("a/x/c", "again"));
  auto seen = receiver.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].topic, "a/b/c");
  EXPECT_EQ(seen[0].payload, "hello");
  EXPECT_EQ(seen[1].topic, "a/x/c");
}

TEST(Mosquitto, RestartsOnTheSamePort) {
  Mosquitto broker;
  int port = broker.Port();
  broker.Restart();
  EXPECT_TRUE(broker.Running());
  EXPECT_EQ(broker.Port(), port);
  MQTTProbe probe(broker);
  EXPECT_TRUE(probe.Subscribe("x"));
  broker.Stop();
  EXPECT_FALSE(broker.Running());
  EXPECT_TRUE(broker.Start());
}

TEST(Mosquitto, ChecksUsersAndTopicsAndLogsWhoConnected) {
  Mosquitto broker({.users = {{"alice", "secret"}},
                    .acl = {"user alice", "topic readwrite allowed/#", "topic write denied/#"}});
  MQTTProbe alice(broker, "alice", "secret");
  EXPECT_TRUE(broker.WaitForLog("u'alice'")) << broker.Log();
  ASSERT_TRUE(alice.Subscribe("+/x"));
  // Succeeds although the rules deny the topic, because QoS 0 has no acknowledgement that could
  // carry a refusal. The subscription "+/x" matches both topics, so only the rule keeps this
  // message out.
  ASSERT_TRUE(alice.Publish("denied/x", "dropped"));
  ASSERT_TRUE(alice.Publish("allowed/x", "delivered"));
  auto seen = alice.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].payload, "delivered");
}

}  // namespace
}  // namespace vyn::testing
