// Publish and subscribe of every record kind against a real broker, checked
// from both sides: a probe client sees what our client publishes, and what
// the probe publishes reaches our handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/types/records_json.h"
#include "mqtt/default_client.h"
#include "common/log/logtest/recorder.h"
#include "testing/mosquitto/mosquitto.h"
#include "testing/mosquitto/probe.h"

namespace vyn::mqtt {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using logtest::RecordingLogger;
using vyn::testing::Mosquitto;
using vyn::testing::MQTTProbe;
using Json = nlohmann::json;

// Upper bound for waiting on the broker. WaitReceived returns as soon as enough records are in, so
// it spends the full time only when one is missing.
constexpr auto kBound = std::chrono::seconds(10);

// What a handler received, in a comparable form.
struct Received {
  // "what" is free text put together by each handler, so one list can hold uplinks, downlinks,
  // activations and events in order of arrival.
  std::string app, dev, what;
  friend bool operator==(const Received&, const Received&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Received& r) {
    return os << r.app << "/" << r.dev << ": " << r.what;
  }
};

// Gives each test its own broker, a connected client and a probe. Handlers report through Record
// and the test body waits in WaitReceived; "mu" guards the list they share.
class Traffic : public ::testing::Test {
 protected:
  // Connect returns an error value, so false means success. A fatal failure here keeps the test
  // body from running.
  void SetUp() override { ASSERT_FALSE(client.Connect()); }

  void Record(Received r) {
    std::lock_guard lock(mu);
    received.push_back(std::move(r));
    cv.notify_all();
  }
  // Returns a copy of everything received, not just the first n, so a surplus record already in
  // the list fails the comparison too. After a timeout it returns what there is, and the caller's
  // matcher shows what is missing.
  std::vector<Received> WaitReceived(size_t n) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, kBound, [&] { return received.size() >= n; });
    return received;
  }
  // Waits until the operation is finished and requires that it succeeded. A failed ASSERT leaves
  // only this helper, so the calling test continues with its next line.
  static void Done(const TokenPtr& token) {
    ASSERT_TRUE(token->WaitTimeout(kBound));
    ASSERT_FALSE(token->Error()) << token->Error().Text();
  }
  // Reduces the probe's messages to topic and payload, and checks on the way that each was sent
  // with QoS 0 and not as a retained message.
  std::vector<std::pair<std::string, std::string>> Seen(size_t n) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : probe.WaitFor(n)) {
      EXPECT_FALSE(m.retained);
      EXPECT_EQ(m.qos, 0);
      out.emplace_back(m.topic, m.payload);
    }
    return out;
  }

  // Members are constructed in the order written: the broker has to exist before the client and
  // the probe are given it, and the log before the client takes its logger.
  Mosquitto broker;
  RecordingLogger log;
  DefaultClient client{log.logger, "vynctl", "", "", {broker.URL()}};
  MQTTProbe probe{broker};
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Received> received;
};

// Returns an equal record on each call, so a test can publish one and compare the outcome with
// another.
types::UplinkMessage SampleUplink() {
  types::UplinkMessage up;
  up.AppID = "app";
  up.DevID = "dev";
  up.FPort = 1;
  up.FCnt = 7;
  up.PayloadRaw = {1, 2};
  up.PayloadFields = Json{{"temperature", 21.5}};
  up.Metadata.Frequency = 868.1f;
  return up;
}

types::Activation SampleActivation() {
  types::Activation a;
  a.AppID = "app";
  a.DevID = "dev";
  // Each parse result is dereferenced at once, so these literals must stay parseable.
  a.AppEUI = *types::ParseAppEUI("70B3D57EF0000024");
  a.DevEUI = *types::ParseDevEUI("0004A30B001C0530");
  a.DevAddr = *types::ParseDevAddr("26001ADA");
  return a;
}

TEST_F(Traffic, PublishesEveryRecordOnItsTopic) {
  // The probe subscribes before anything is published: the messages are not retained, so a later
  // subscription would miss them.
  ASSERT_TRUE(probe.Subscribe("#"));
  types::DownlinkMessage down;
  down.AppID = "app";
  down.DevID = "dev";
  Done(client.PublishUplink(SampleUplink()));
  Done(client.PublishDownlink(down));
  Done(client.PublishActivation(SampleActivation()));
  // The slash in the event name adds a topic level, so this event ends up at "events/down/acks".
  Done(client.PublishDeviceEvent("app", "dev", "down/acks", Json{{"ok", true}}));
  Done(client.PublishAppEvent("app", "alarm", types::ErrorEventData{"overheated"}));

  EXPECT_THAT(
      Seen(5),
      ElementsAre(
          Pair("app/devices/dev/up", *types::MarshalJSON(SampleUplink())),
          // The downlink's topic names the device; the body does not, and
          // the port stands also when it is 0.
          Pair("app/devices/dev/down", R"({"port":0})"),
          Pair("app/devices/dev/events/activations", *types::MarshalJSON(SampleActivation())),
          Pair("app/devices/dev/events/down/acks", R"({"ok":true})"),
          Pair("app/events/alarm", R"({"error":"overheated"})")));
  // Here the IDs are looked for as literal text. The comparison above takes its expected body from
  // the same marshaller and would not notice if the IDs were missing from both sides.
  EXPECT_THAT(Seen(5)[0].second, ::testing::HasSubstr(R"("app_id":"app","dev_id":"dev")"));
  EXPECT_THAT(Seen(5)[2].second, ::testing::HasSubstr(R"("app_id":"app","dev_id":"dev")"));
}

// NaN has no JSON form, so the uplink fails before anything is sent. The returned token is already
// finished, which the wait of zero seconds shows, and it carries the marshalling error.
TEST_F(Traffic, UnwritableRecordPublishesNothing) {
  ASSERT_TRUE(probe.Subscribe("#"));
  types::UplinkMessage up = SampleUplink();
  up.Metadata.Frequency = std::nanf("");
  TokenPtr token = client.PublishUplink(up);
  EXPECT_TRUE(token->WaitTimeout(std::chrono::seconds(0)));
  EXPECT_EQ(token->Error().Text(),
            "Unable to marshal the message payload: json: unsupported value: NaN");
  // The marker makes the absence testable without a pause: had the uplink gone out, it would have
  // reached the probe ahead of the marker.
  Done(client.PublishAppEvent("app", "marker", Json(1)));
  EXPECT_THAT(Seen(1), ElementsAre(Pair("app/events/marker", "1")));
}

// An object is published whole and again member by member, so "gps" yields three messages: itself,
// "gps/lat" and "gps/lon". An array goes out whole only, even with an object inside. "a+b" and
// "x*" are left out, as their names cannot be part of a topic to publish on, and the empty name
// maps to the bare "up" topic. That makes six messages.
TEST_F(Traffic, SpreadsUplinkFieldsOverTopics) {
  ASSERT_TRUE(probe.Subscribe("#"));
  PayloadFields fields{{"temperature", 21.5},
                       {"gps", Json{{"lat", 52.1}, {"lon", 4.3}}},
                       {"a+b", 1},
                       {"x*", 2},
                       {"list", Json::array({1, Json{{"inner", 1}}})},
                       {"", "plain"}};
  Done(client.PublishUplinkFields("app", "dev", fields));
  EXPECT_THAT(Seen(6), UnorderedElementsAre(Pair("app/devices/dev/up/temperature", "21.5"),
                                            Pair("app/devices/dev/up/gps", R"({"lat":52.1,"lon":4.3})"),
                                            Pair("app/devices/dev/up/gps/lat", "52.1"),
                                            Pair("app/devices/dev/up/gps/lon", "4.3"),
                                            Pair("app/devices/dev/up/list", R"([1,{"inner":1}])"),
                                            Pair("app/devices/dev/up", R"("plain")")));

  // With no fields there is nothing to wait for: the token is finished at once and holds no error.
  TokenPtr none = client.PublishUplinkFields("app", "dev", {});
  EXPECT_TRUE(none->WaitTimeout(std::chrono::seconds(0)));
  EXPECT_FALSE(none->Error());
}

// Both fields fail, and each failure is logged on its own, while the caller gets one token with an
// error for the whole call.
TEST_F(Traffic, UplinkFieldsFailWhenNotConnected) {
  client.Disconnect();
  TokenPtr token = client.PublishUplinkFields("app", "dev", {{"a", 1}, {"b", 2}});
  ASSERT_TRUE(token->WaitTimeout(kBound));
  EXPECT_TRUE(token->Error());
  EXPECT_EQ(log.recorder->Messages("mqtt: error publishing uplink fields: ").size(), 2u);
}

// Of six messages three reach a handler. The upper-case application matches the broker filter
// "+/devices/+/up" but not the topic parser, the counter "five" does not decode, and "other" lies
// outside the downlink subscription for "app". The final uplink shows that the bad messages did
// not end the subscription.
TEST_F(Traffic, HandsUplinksAndDownlinksOverWithTheTopicsIDs) {
  Done(client.SubscribeUplink([&](Client& c, const std::string& app, const std::string& dev,
                                  const types::UplinkMessage& up) {
    EXPECT_EQ(&c, &client);
    // The record arrives with the topic's IDs already written into it, so the handler sees the
    // same values in the record and in its arguments.
    EXPECT_EQ(up.AppID, app);
    EXPECT_EQ(up.DevID, dev);
    Record({app, dev, "up " + std::to_string(up.FCnt)});
  }));
  Done(client.SubscribeAppDownlink("app", [&](Client&, const std::string& app,
                                              const std::string& dev,
                                              const types::DownlinkMessage& down) {
    EXPECT_EQ(down.DevID, dev);
    Record({app, dev, "down " + std::to_string(down.FPort)});
  }));
  // The body names another application and device; the topic wins.
  ASSERT_TRUE(probe.Publish("app/devices/dev/up", R"({"app_id":"x","dev_id":"y","counter":3})"));
  ASSERT_TRUE(probe.Publish("App/devices/dev/up", R"({"counter":4})"));
  ASSERT_TRUE(probe.Publish("app/devices/dev/up", R"({"counter":"five"})"));
  ASSERT_TRUE(probe.Publish("other/devices/d/down", R"({"port":9})"));
  ASSERT_TRUE(probe.Publish("app/devices/d2/down", R"({"port":2})"));
  ASSERT_TRUE(probe.Publish("app/devices/dev/up", R"({"counter":6})"));

  EXPECT_THAT(WaitReceived(3), ElementsAre(Received{"app", "dev", "up 3"},
                                           Received{"app", "d2", "down 2"},
                                           Received{"app", "dev", "up 6"}));
  // Read after WaitReceived has seen "up 6", which was published after both faulty uplinks, so no
  // separate wait for the log is needed.
  EXPECT_THAT(log.recorder->Messages("mqtt: received message on invalid uplink topic: "),
              ElementsAre("mqtt: received message on invalid uplink topic: App/devices/dev/up"));
  EXPECT_THAT(log.recorder->Messages("mqtt: could not unmarshal uplink: "), ::testing::SizeIs(1));
}

TEST_F(Traffic, HandsActivationsAndEventsOver) {
  Done(client.SubscribeActivations([&](Client&, const std::string& app, const std::string& dev,
                                       const types::Activation& a) {
    // Prints the record's own AppID to show that the topic's "app" has replaced the "x" of the
    // body.
    Record({app, dev, "activation " + a.DevAddr.String() + " " + a.AppID});
  }));
  // The empty event name subscribes to all events of the device that fit in one level, as the "+"
  // in the table below shows. The application subscription that follows gets "#" and also takes
  // names with several levels.
  Done(client.SubscribeDeviceEvents("app", "dev", "", [&](Client&, const std::string& app,
                                                          const std::string& dev,
                                                          const types::EventType& event,
                                                          const std::vector<uint8_t>& payload) {
    Record({app, dev, "device event " + event.String() + " " + std::string(payload.begin(), payload.end())});
  }));
  Done(client.SubscribeAppEvents("app", "", [&](Client&, const std::string& app,
                                                const types::EventType& event,
                                                const std::vector<uint8_t>& payload) {
    Record({app, "", "app event " + event.String() + " " + std::string(payload.begin(), payload.end())});
  }));
  EXPECT_EQ(client.Subscriptions(),
            (std::vector<std::string>{"+/devices/+/events/activations", "app/devices/dev/events/+",
                                      "app/events/#"}));

  ASSERT_TRUE(probe.Publish("app/devices/d1/events/activations",
                            R"({"app_id":"x","dev_addr":"26001ADA"})"));
  ASSERT_TRUE(probe.Publish("app/devices/d1/events/activations", R"({"dev_addr":"nothex"})"));
  // The broker delivers this one, since "+" matches any single level, but the device topic parser
  // refuses the dash. It is logged and never reaches the handler.
  ASSERT_TRUE(probe.Publish("app/devices/dev/events/my-event", "1"));
  // Event payloads are handed over as raw bytes, so text that is not JSON arrives unchanged.
  ASSERT_TRUE(probe.Publish("app/devices/dev/events/create", "not json"));
  ASSERT_TRUE(probe.Publish("app/events/down/acks", "[]"));

  // The activations are of device d1, so the device-events subscription of
  // dev does not see them.
  EXPECT_THAT(WaitReceived(3), ElementsAre(Received{"app", "d1", "activation 26001ADA app"},
                                           Received{"app", "dev", "device event create not json"},
                                           Received{"app", "", "app event down/acks []"}));
  EXPECT_THAT(log.recorder->Messages("mqtt: could not unmarshal activation: "), ::testing::SizeIs(1));
  EXPECT_THAT(log.recorder->Messages("mqtt: received message on invalid events topic: "),
              ElementsAre("mqtt: received message on invalid events topic: "
                          "app/devices/dev/events/my-event"));
}

// Sends records from one client to another, so that writing and reading are checked against each
// other and not against fixed text.
TEST_F(Traffic, RecordsTravelBetweenTwoClients) {
  DefaultClient other(nullptr, "vynctl", "", "", {broker.URL()});
  ASSERT_FALSE(other.Connect());
  std::vector<types::UplinkMessage> ups;
  std::vector<types::Activation> activations;
  Done(client.SubscribeDeviceUplink("app", "dev", [&](Client&, const std::string& app,
                                                      const std::string& dev,
                                                      const types::UplinkMessage& up) {
    // Stored before Record is called: the lock taken there makes the stored copy visible to the
    // test thread once WaitReceived returns.
    ups.push_back(up);
    Record({app, dev, "up"});
  }));
  Done(client.SubscribeAppActivations("app", [&](Client&, const std::string& app,
                                                 const std::string& dev,
                                                 const types::Activation& a) {
    activations.push_back(a);
    Record({app, dev, "activation"});
  }));
  Done(other.PublishUplink(SampleUplink()));
  Done(other.PublishActivation(SampleActivation()));
  // Has to be fatal, because the lines below index the vectors and need an element in each.
  ASSERT_THAT(WaitReceived(2), ElementsAre(Received{"app", "dev", "up"},
                                           Received{"app", "dev", "activation"}));
  EXPECT_EQ(ups[0], SampleUplink());
  EXPECT_EQ(activations[0], SampleActivation());
}

// Subscribing again to the same topic replaces the handler. If the first were still active, its
// record "first" would show up in the received list.
TEST_F(Traffic, SubscriptionTableKeepsOneEntryPerTopic) {
  Done(client.SubscribeDeviceDownlink("app", "dev", [&](Client&, const std::string&,
                                                        const std::string&,
                                                        const types::DownlinkMessage&) {
    Record({"", "", "first"});
  }));
  Done(client.SubscribeDeviceDownlink("app", "dev", [&](Client&, const std::string& app,
                                                        const std::string& dev,
                                                        const types::DownlinkMessage&) {
    Record({app, dev, "second"});
  }));
  EXPECT_EQ(client.Subscriptions(), std::vector<std::string>{"app/devices/dev/down"});
  ASSERT_TRUE(probe.Publish("app/devices/dev/down", "{}"));
  EXPECT_THAT(WaitReceived(1), ElementsAre(Received{"app", "dev", "second"}));

  Done(client.UnsubscribeDeviceDownlink("app", "dev"));
  // One unsubscribe is enough although there were two subscriptions, since the table holds a
  // single entry for the topic.
  EXPECT_TRUE(client.Subscriptions().empty());
}

// Pairs each subscribe call with its unsubscribe call. An unsubscribe that formed another topic
// would leave its entry behind and the final check would fail. The handlers do nothing, as no
// message is sent.
TEST_F(Traffic, UnsubscribeFormsTheTopicOfEachSubscription) {
  auto up = [](Client&, const std::string&, const std::string&, const types::UplinkMessage&) {};
  auto down = [](Client&, const std::string&, const std::string&, const types::DownlinkMessage&) {};
  auto act = [](Client&, const std::string&, const std::string&, const types::Activation&) {};
  auto dev_event = [](Client&, const std::string&, const std::string&, const types::EventType&,
                      const std::vector<uint8_t>&) {};
  auto app_event = [](Client&, const std::string&, const types::EventType&,
                      const std::vector<uint8_t>&) {};
  // The eleven topics must all differ, because the table keeps one entry per topic. With the event
  // "activations" in place of "x", the device event would share the topic of the device
  // activations and the count would be ten.
  std::vector<TokenPtr> tokens = {
      client.SubscribeUplink(up), client.SubscribeAppUplink("a", up),
      client.SubscribeDeviceUplink("a", "d", up), client.SubscribeDownlink(down),
      client.SubscribeAppDownlink("a", down), client.SubscribeDeviceDownlink("a", "d", down),
      client.SubscribeActivations(act), client.SubscribeAppActivations("a", act),
      client.SubscribeDeviceActivations("a", "d", act),
      client.SubscribeDeviceEvents("a", "d", "x", dev_event),
      client.SubscribeAppEvents("a", "x", app_event)};
  // Every subscription is complete before the table is counted and the unsubscribing begins.
  for (const TokenPtr& t : tokens) Done(t);
  EXPECT_EQ(client.Subscriptions().size(), 11u);
  tokens = {client.UnsubscribeUplink(), client.UnsubscribeAppUplink("a"),
            client.UnsubscribeDeviceUplink("a", "d"), client.UnsubscribeDownlink(),
            client.UnsubscribeAppDownlink("a"), client.UnsubscribeDeviceDownlink("a", "d"),
            client.UnsubscribeActivations(), client.UnsubscribeAppActivations("a"),
            client.UnsubscribeDeviceActivations("a", "d"),
            client.UnsubscribeDeviceEvents("a", "d", "x"), client.UnsubscribeAppEvents("a", "x")};
  for (const TokenPtr& t : tokens) Done(t);
  EXPECT_TRUE(client.Subscriptions().empty());
}

}  // namespace
}  // namespace vyn::mqtt
