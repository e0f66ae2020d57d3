/*
 * Checks formatting, parsing and filter matching without a broker, mostly through tables of inputs
 * and expected results. Accepting cases compare whole records, so a value that lands in the wrong
 * member fails the test. Rejecting cases also compare the error text, which is the same for each
 * kind of malformed topic.
 */
#include "mqtt/topics.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn::mqtt {
namespace {

// The rows with "down" and "other" carry the field "x" to show that it is left out of the text,
// while "events" with an empty field gains a "+" level.
TEST(DeviceTopic, Formats) {
  struct Case {
    DeviceTopic topic;
    std::string text;
  } cases[] = {
      {{"app", "dev", "up", ""}, "app/devices/dev/up"},
      {{"", "", "up", ""}, "+/devices/+/up"},
      {{"app", "dev", "up", "a/b"}, "app/devices/dev/up/a/b"},
      {{"app", "dev", "down", "x"}, "app/devices/dev/down"},
      {{"app", "", "events", ""}, "app/devices/+/events/+"},
      {{"app", "dev", "events", "activations"}, "app/devices/dev/events/activations"},
      {{"app", "dev", "other", "x"}, "app/devices/dev/other"},
      // Formatting checks nothing: characters the parser rejects still format.
      {{"App", "d#v", "up", "A+"}, "App/devices/d#v/up/A+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.topic.String(), c.text);
  }
}

TEST(ApplicationTopic, Formats) {
  // The empty field turns into "#", whereas a device topic in the same state takes "+".
  EXPECT_EQ((ApplicationTopic{"app", "events", ""}.String()), "app/events/#");
  EXPECT_EQ((ApplicationTopic{"", "events", "alarm"}.String()), "+/events/alarm");
  EXPECT_EQ((ApplicationTopic{"app", "other", "x"}.String()), "app/other");
}

TEST(DeviceTopic, ValidField) {
  // The NUL case passes its length explicitly. Built from the bare literal, the string would end
  // after "a" and become a valid field.
  for (const std::string& field : std::vector<std::string>{"a+b", "a*", std::string("a\0b", 3), "+"}) {
    EXPECT_FALSE((DeviceTopic{"a", "d", "up", field}.ValidField())) << field;
  }
  // "#" and upper-case letters pass here although the device topic parser refuses them: ValidField
  // looks only for its three forbidden characters.
  for (std::string field : {"a/b", "#", "", "Temp_1-x"}) {
    EXPECT_TRUE((DeviceTopic{"a", "d", "up", field}.ValidField())) << field;
  }
}

// The less obvious rows: slashes around a field are trimmed but inner ones stay, "upabc" splits
// without a slash, "down" loses its tail, and a device may itself be called "devices". The last
// row has an ID of 36 characters, the longest length accepted here.
TEST(ParseDeviceTopic, Accepts) {
  struct Case {
    std::string text;
    DeviceTopic want;
  } cases[] = {
      {"+/devices/+/up", {"", "", "up", ""}},
      {"app/devices/dev/up", {"app", "dev", "up", ""}},
      {"my-app_1/devices/dev-2/down", {"my-app_1", "dev-2", "down", ""}},
      {"app/devices/dev/events/down/acks", {"app", "dev", "events", "down/acks"}},
      {"app/devices/dev/events/activations", {"app", "dev", "events", "activations"}},
      {"app/devices/dev/up//a/b/", {"app", "dev", "up", "a/b"}},
      {"app/devices/dev/up///", {"app", "dev", "up", ""}},
      {"app/devices/dev/upabc", {"app", "dev", "up", "abc"}},
      {"app/devices/dev/down/extra", {"app", "dev", "down", ""}},
      {"a1/devices/devices/events", {"a1", "devices", "events", ""}},
      {"a" + std::string(35, 'b') + "/devices/+/up", {"a" + std::string(35, 'b'), "", "up", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<DeviceTopic> got = ParseDeviceTopic(c.text);
    // Stops before the dereference below, which needs a value.
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(*got, c.want);
  }
  // Formatting the parsed wildcard topic gives the same text back.
  EXPECT_EQ(ParseDeviceTopic("+/devices/+/up")->String(), "+/devices/+/up");
}

// The rows cover missing levels, an unknown type, a wrong second level, upper-case letters,
// characters not allowed in a device field, and malformed IDs. Among the IDs are a single
// character and one of 37 characters, one more than the longest accepted above.
TEST(ParseDeviceTopic, Rejects) {
  for (const std::string& text : std::vector<std::string>{
           "", "app", "app/devices/dev", "app/devices/dev/", "app/devices/dev/sideways",
           "App/devices/dev/up", "app/devices/Dev/up", "app/device/dev/up",
           "app/devices/dev/events/my-event", "app/devices/dev/events/my_event",
           "app/devices/dev/up/Temp", "app/devices/dev/up/a b", "app/devices/dev/up/#",
           "-app/devices/dev/up", "app-/devices/dev/up", "a--b/devices/dev/up",
           "a_-b/devices/dev/up", "a/devices/dev/up", "++/devices/dev/up",
           "#/devices/dev/up", "/app/devices/dev/up",
           "a" + std::string(36, 'b') + "/devices/dev/up",
       }) {
    Result<DeviceTopic> got = ParseDeviceTopic(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().Text(), "Invalid topic format");
  }
}

TEST(ParseDeviceTopic, LongTopicIsLinear) {
  // A broker may hand over topics of up to 64 KiB; parsing must not recurse.
  std::string tail(65000, 'a');
  Result<DeviceTopic> got = ParseDeviceTopic("app/devices/dev/up/" + tail);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Field, tail);
  // The bad character comes last, so the scan has to cross the whole tail before it can refuse the
  // topic.
  EXPECT_FALSE(ParseDeviceTopic("app/devices/dev/up/" + tail + "!").ok());
}

// "app/events" and "app/events/#" parse to different records, with an empty field and the field
// "#", although both format as "app/events/#". Code that compares records has to tell them apart.
TEST(ParseApplicationTopic, AcceptsAndRejects) {
  struct Case {
    std::string text;
    ApplicationTopic want;
  } cases[] = {
      {"app/events", {"app", "events", ""}},
      {"app/events/#", {"app", "events", "#"}},
      {"app/events/my-event", {"app", "events", "my-event"}},
      {"+/events/alarm/", {"", "events", "alarm"}},
      {"app/events//down/acks", {"app", "events", "down/acks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<ApplicationTopic> got = ParseApplicationTopic(c.text);
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(*got, c.want);
  }
  // "app/events/my_event" fails on the underscore; the dash in "my-event" above is allowed for
  // application topics. A "#" is refused unless the tail is exactly "/#".
  for (std::string text : {"app", "app/event", "App/events", "app/events/my_event",
                           "app/events/#/x", "app/events/a#", "app/devices/dev/up"}) {
    Result<ApplicationTopic> got = ParseApplicationTopic(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().Text(), "Invalid topic format");
  }
}

// The pairs sit on the edges of the rules. "+" matches an empty level but not a missing one, so it
// covers the empty topic while "a/+" does not cover "a". "app/events/#" covers its parent
// "app/events" but not "app/eventsx", since levels are compared whole. "$SYS/#" matches because
// its first level is literal.
TEST(TopicMatches, FollowsTheWildcardRules) {
  struct Case {
    std::string filter, topic;
    bool match;
  } cases[] = {
      {"+/devices/+/up", "app/devices/dev/up", true},
      {"+/devices/+/up", "app/devices/dev/up/temp", false},
      {"app/devices/+/events/+", "app/devices/d/events/activations", true},
      {"app/devices/+/events/+", "app/devices/d/events/down/acks", false},
      {"app/events/#", "app/events/down/acks", true},
      {"app/events/#", "app/events", true},
      {"app/events/#", "app/eventsx", false},
      {"#", "a/b/c", true},
      {"+", "", true},
      {"a/+", "a", false},
      {"a", "a/b", false},
      {"a/b", "a/b", true},
      {"a/b", "a/c", false},
      {"+/x", "$SYS/x", false},
      {"#", "$SYS/x", false},
      {"$SYS/#", "$SYS/x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter + " ~ " + c.topic);
    EXPECT_EQ(TopicMatches(c.filter, c.topic), c.match);
  }
}

}  // namespace
}  // namespace vyn::mqtt
