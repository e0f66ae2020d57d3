// `vynctl downlink` against a real broker: what reaches the device's
// downlink topic, and how bad arguments end the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/harness/harness.h"
#include "testing/mosquitto/mosquitto.h"
#include "testing/mosquitto/probe.h"
#include "vynctl/mqtttests/silent.h"

namespace vyn::mqtttests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs `downlink` without any login or access key, against a broker set up without users. The
// probe subscribes in the constructor, before a command can run, because a broker passes an
// ordinary message only to those subscribed when it arrives.
class DownlinkTest : public ::testing::Test {
 protected:
  DownlinkTest() : probe(broker) {
    box.Env()["VYNCTL_MQTT_ADDRESS"] = broker.LocalhostAddress();
    box.Env()["VYNCTL_APP_ID"] = "myapp";
    EXPECT_TRUE(probe.Subscribe("+/devices/+/down"));
  }

  testing::RunResult Run(const std::vector<std::string>& args) { return box.Run(args); }

  // The one downlink the broker carried, as JSON.
  nlohmann::json OnlyDownlink(const std::string& topic) {
    auto seen = probe.WaitFor(1);
    EXPECT_EQ(seen.size(), 1u);
    // EXPECT_EQ does not leave the method, so without this return an empty result would be indexed
    // below.
    if (seen.empty()) return nullptr;
    EXPECT_EQ(seen[0].topic, topic);
    return nlohmann::json::parse(seen[0].payload);
  }

  // Must stay above the probe, which is constructed from it: members are initialised in the order
  // of declaration and destroyed in reverse.
  testing::Mosquitto broker;
  testing::MQTTProbe probe;
  testing::Sandbox box;
};

TEST_F(DownlinkTest, PublishesHexPayloadOnTheDevicesTopic) {
  // The capitals are deliberate: the device ID is lowered to "mydev" in the topic, and hex digits
  // may mix cases. The bytes 0a 0b are "Cgs=" in base64. The whole body is compared, so port 1 is
  // the default and no "confirmed" field is sent unasked.
  auto r = Run({"downlink", "MyDev", "0A0b"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Connecting to MQTT..."));
  EXPECT_THAT(r.out, HasSubstr("Enqueued downlink"));
  EXPECT_THAT(r.out, HasSubstr("AppID=myapp"));
  EXPECT_THAT(r.out, HasSubstr("DevID=mydev"));
  nlohmann::json body = OnlyDownlink("myapp/devices/mydev/down");
  EXPECT_EQ(body, nlohmann::json({{"port", 1}, {"payload_raw", "Cgs="}})) << body.dump();
}

TEST_F(DownlinkTest, HighestPortAndConfirmedAreSent) {
  auto r = Run({"downlink", "mydev", "0a", "--fport", "255", "--confirmed"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  nlohmann::json body = OnlyDownlink("myapp/devices/mydev/down");
  // The fallbacks -1 and false differ from the expected values, so a missing field fails the
  // check.
  EXPECT_EQ(body.value("port", -1), 255);
  EXPECT_EQ(body.value("confirmed", false), true);
}

// A port outside the byte used to go out wrapped (256 on port 0, the
// MAC-command port; 300 on port 44).
TEST_F(DownlinkTest, PortOutsideTheByteIsRefusedBeforeConnecting) {
  for (const char* port : {"256", "300", "-1"}) {
    auto r = Run({"downlink", "mydev", "0a", "--fport", port});
    EXPECT_EQ(r.status, 1) << port << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr("Invalid FPort")) << port;
    EXPECT_THAT(r.out + r.err, HasSubstr("between 0 and 255")) << port;
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Connecting to MQTT"))) << port;
  }
  // A message could still be on its way when the run ends, so its absence is only judged after a
  // short wait.
  EXPECT_TRUE(probe.WaitFor(1, std::chrono::milliseconds(200)).empty());
}

// MQTT 3.1.1 allows no password without a user name: the broker refused
// every attempt, and the run ended after ten of them.
TEST_F(DownlinkTest, PasswordWithoutUserNameIsDroppedWithAWarning) {
  auto r = box.Run({"downlink", "mydev", "0a"}, {.env = {{"VYNCTL_MQTT_PASSWORD", "secret"}}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Not sending mqtt-password"));
  EXPECT_THAT(r.out, Not(HasSubstr("could not connect")));
  // The message must arrive, which shows that only the password was dropped and not the downlink.
  EXPECT_EQ(OnlyDownlink("myapp/devices/mydev/down").value("port", -1), 1);
}

// The MQTT library tunnels through http_proxy on its own and knows no
// exceptions; a broker that no_proxy names is reached directly.
TEST_F(DownlinkTest, NoProxyNamesTheBroker) {
  Silent proxy;
  size_t runs = 0;
  // Both spellings of the variable count. Its value has a space after the comma and odd capitals,
  // and must still match the broker's host.
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    auto r = box.Run({"downlink", "mydev", "0a"},
                     {.env = {{"http_proxy", "http://" + proxy.Address()},
                              {name, "example.org, LocalHost"}},
                      .timeout = std::chrono::seconds(20)});
    // Checked first, since a run that hangs on the proxy is stopped by the time limit and its
    // status would say little.
    ASSERT_FALSE(r.timed_out) << name;
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
    // The probe keeps the messages of earlier runs, so the count grows from 1 to 2.
    EXPECT_EQ(probe.WaitFor(++runs).size(), runs) << name;
  }
}

TEST_F(DownlinkTest, PublishesJSONFields) {
  auto r = Run({"downlink", "mydev", R"({"led":"on"})", "--json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  nlohmann::json body = OnlyDownlink("myapp/devices/mydev/down");
  EXPECT_EQ(body["payload_fields"], nlohmann::json({{"led", "on"}}));
  // A JSON payload takes the place of the raw one; the two are not sent together.
  EXPECT_FALSE(body.contains("payload_raw"));
}

TEST_F(DownlinkTest, EmptyPayloadPrintsUsageAfterConnecting) {
  auto r = Run({"downlink", "mydev", ""});
  // An empty payload is noticed only after connecting. It prints the usage and still ends with
  // status 0, unlike the payloads of the next test.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Connecting to MQTT..."));
  EXPECT_THAT(r.out, HasSubstr("Invalid command"));
  EXPECT_THAT(r.out, HasSubstr("downlink [DevID] [Payload]"));
  EXPECT_TRUE(probe.Messages().empty());
}

TEST_F(DownlinkTest, BadPayloadsEndTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // "abc" has an odd number of digits and "zz" none that are hex. "1234" would parse as JSON, but
  // is refused because it reads as hex. "[1]" is valid JSON too, yet not an object, and so cannot
  // give named fields.
  const Case cases[] = {
      {{"downlink", "mydev", "abc"}, "Invalid Payload"},
      {{"downlink", "mydev", "zz"}, "Invalid Payload"},
      {{"downlink", "mydev", "1234", "--json"},
       "You are providing a valid HEX payload while sending payload in JSON."},
      {{"downlink", "mydev", "[1]", "--json"}, "Invalid json string"},
      {{"downlink", "mydev", "{oops", "--json"}, "Invalid json string"},
      {{"downlink", "", "0a"}, "Device ID not valid: can not be empty"},
  };
  for (const Case& c : cases) {
    auto r = Run(c.args);
    // The payload labels the row, so each row needs at least three arguments.
    EXPECT_EQ(r.status, 1) << c.args[2] << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message)) << c.args[2];
  }
  EXPECT_TRUE(probe.Messages().empty());
}

TEST_F(DownlinkTest, WrongArgumentCountEndsBeforeConnecting) {
  // One argument too few and one too many; exactly two are taken after the command name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"downlink", "mydev"},
        std::vector<std::string>{"downlink", "mydev", "0a", "extra"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out + r.err, HasSubstr("Invalid number of arguments to command \"vynctl downlink\""));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Connecting to MQTT")));
  }
}

TEST_F(DownlinkTest, NeedsASelectedApplication) {
  // Undoes the choice made in the constructor, leaving no application for the topic.
  box.Env().erase("VYNCTL_APP_ID");
  auto r = Run({"downlink", "mydev", "0a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Connecting to MQTT")));
}

// Needs no fixture, as the port is refused without a broker to connect to.
TEST(DownlinkTLSTest, RefusesTheTLSPort) {
  testing::Sandbox box;
  box.Env()["VYNCTL_MQTT_ADDRESS"] = "localhost:8883";
  box.Env()["VYNCTL_APP_ID"] = "myapp";
  auto r = box.Run({"downlink", "mydev", "0a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("TLS connections are not yet supported by vynctl"));
}

}  // namespace
}  // namespace vyn::mqtttests
