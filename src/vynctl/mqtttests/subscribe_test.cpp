// `vynctl subscribe` against a real broker: it prints what the probe
// publishes until it is interrupted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"
#include "testing/mosquitto/mosquitto.h"
#include "testing/mosquitto/probe.h"
#include "vynctl/mqtttests/app_fixture.h"
#include "vynctl/mqtttests/silent.h"

namespace vyn::mqtttests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class SubscribeTest : public ::testing::Test {
 protected:
  SubscribeTest() : probe(broker) {
    box.Env()["VYNCTL_MQTT_ADDRESS"] = broker.LocalhostAddress();
    box.Env()["VYNCTL_AUTH_SERVER"] = server.URL();
  }

  void LogIn() { mqtttests::LogIn(box, server); }

  // Runs subscribe; once it has subscribed, publishes `messages` (topic,
  // body) and interrupts it when its output holds `last`.
  testing::RunResult RunAndPublish(const std::vector<std::pair<std::string, std::string>>& messages,
                                   const std::string& last) {
    bool published = false;
    testing::RunOptions options;
    options.timeout = std::chrono::seconds(30);
    options.signal_when = [&](const std::string& out) {
      if (!published && out.find("Subscribed to uplink") != std::string::npos) {
        for (const auto& [topic, body] : messages) EXPECT_TRUE(probe.Publish(topic, body));
        published = true;
      }
      return published && out.find(last) != std::string::npos ? SIGINT : 0;
    };
    return box.Run({"subscribe"}, options);
  }

  // Runs subscribe and sends `sig` once its output holds `marker`.
  testing::RunResult RunAndSignal(const std::string& marker, int sig, bool terminal = false) {
    testing::RunOptions options;
    options.terminal = terminal;
    // Far below one connection attempt against a silent broker (30 s).
    options.timeout = std::chrono::seconds(20);
    options.signal_when = [marker, sig](const std::string& out) {
      return out.find(marker) != std::string::npos ? sig : 0;
    };
    return box.Run({"subscribe"}, options);
  }

  testing::AccountServer server;
  testing::Mosquitto broker;
  testing::MQTTProbe probe;
  testing::Sandbox box;
};

TEST_F(SubscribeTest, PrintsUplinksUntilInterrupted) {
  LogIn();
  auto r = RunAndPublish(
      {{"app/devices/dev/up", R"({"port":1,"counter":7,"payload_raw":"AQI="})"},
       {"app/devices/other/up",
        R"({"port":2,"counter":8,"payload_raw":null,"payload_fields":{"temp":21.5,"on":true}})"}},
      "                temp: 21.5\n\n");
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Subscribed to activations"));
  EXPECT_THAT(r.out, HasSubstr("Uplink Message"));
  EXPECT_THAT(r.out, HasSubstr("               AppID: app\n"
                               "               DevID: dev\n"
                               "                Port: 1\n"
                               "                FCnt: 7\n"
                               "       Payload (hex): 0102\n"));
  // The second has no raw payload, so no hex line, and decoded fields.
  EXPECT_THAT(r.out, HasSubstr("               DevID: other\n"
                               "                Port: 2\n"
                               "                FCnt: 8\n"));
  EXPECT_THAT(r.out, HasSubstr("Decoded fields"));
  EXPECT_THAT(r.out, HasSubstr("                temp: 21.5\n"));
  EXPECT_THAT(r.out, HasSubstr("signal received"));
  EXPECT_THAT(r.out, Not(HasSubstr("Payload (hex): \n")));
}

TEST_F(SubscribeTest, PrintsActivationsWithoutZeroIdentifiers) {
  LogIn();
  auto r = RunAndPublish({{"app/devices/dev/events/activations",
                           R"({"app_eui":"70B3D57EF0000024","dev_eui":"0004A30B001B2B1C",)"
                           R"("dev_addr":"00000000","metadata":{}})"}},
                         "DevEUI: 0004A30B001B2B1C\n\n");
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Activation"));
  EXPECT_THAT(r.out, HasSubstr("              AppEUI: 70B3D57EF0000024\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("DevAddr")));
}

TEST_F(SubscribeTest, TerminateEndsTheWaitLikeAnInterrupt) {
  LogIn();
  auto r = RunAndSignal("Subscribed to uplink", SIGTERM);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("signal received"));
}

// Ctrl-C used to be blocked from before the access-key prompt, so it was
// ignored at the prompt and through minutes of connection attempts.
TEST_F(SubscribeTest, InterruptEndsTheAccessKeyPrompt) {
  LogIn();
  box.Env()["VYNCTL_MQTT_ADDRESS"] = broker.Address();
  box.Env()["VYNCTL_APP_ID"] = "myapp";
  server.On("GET", "/api/v2/applications/myapp",
            testing::Reply::JSON(200, R"({"id":"myapp","access_keys":[)"
                                      R"({"name":"a","key":"k1","rights":["messages:up:r"]},)"
                                      R"({"name":"b","key":"k2","rights":["messages:up:r"]}]})"));
  auto r = RunAndSignal("Enter the number (1 - 2) > ", SIGINT, /*terminal=*/true);
  EXPECT_FALSE(r.timed_out);
  // Killed by the signal; under ThreadSanitizer, whose runtime sees the
  // signal first, the interrupted read ends the prompt with an error.
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Connecting to MQTT")));
}

TEST_F(SubscribeTest, InterruptEndsTheConnectionAttempts) {
  LogIn();
  Silent silent;
  box.Env()["VYNCTL_MQTT_ADDRESS"] = "localhost:" + std::to_string(silent.Port());
  auto r = RunAndSignal("Connecting to MQTT...", SIGINT);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Subscribed")));
}

TEST_F(SubscribeTest, RefusesPositionalArguments) {
  LogIn();
  auto r = box.Run({"subscribe", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("Invalid number of arguments to command \"vynctl subscribe\""));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Connecting to MQTT")));
}

TEST_F(SubscribeTest, NeedsALogin) {
  auto r = box.Run({"subscribe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("No account information found"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Connecting to MQTT")));
}

}  // namespace
}  // namespace vyn::mqtttests
