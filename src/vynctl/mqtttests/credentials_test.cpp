// Which credentials the MQTT commands present: from the settings, none for
// a local broker, or the application ID with one of its access keys from
// the account server (named, the only one, or picked on the console).
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"
#include "testing/mosquitto/mosquitto.h"
#include "testing/mosquitto/probe.h"
#include "vynctl/mqtttests/app_fixture.h"

namespace vyn::mqtttests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Reply;

// Only "key2" is the broker's password for "myapp", so a run that succeeds with this table must
// have presented the second key.
constexpr const char* kThreeKeys =
    R"({"id":"myapp","access_keys":[)"
    R"({"name":"first","key":"key1","rights":["messages:up:r"]},)"
    R"({"name":"second","key":"key2","rights":["messages:up:r","messages:down:w"]},)"
    R"({"name":"third","key":"key3","rights":["devices"]}]})";

class CredentialsTest : public AppFixture {};

TEST_F(CredentialsTest, PicksTheKeyChosenOnTheConsole) {
  ServeApp(kThreeKeys);
  // The numbering starts at 1, so "2" means the key named "second".
  auto r = Downlink({}, "2\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Found 3 access keys for your application:"));
  EXPECT_THAT(r.out, HasSubstr("second"));
  EXPECT_THAT(r.out, HasSubstr("messages:up:r,messages:down:w"));
  EXPECT_THAT(r.out, HasSubstr("Which one do you want to use?\nEnter the number (1 - 3) > "));
  EXPECT_THAT(r.out, HasSubstr("Username=myapp"));
  EXPECT_THAT(r.out, Not(HasSubstr("key2")));  // the password is never shown
  EXPECT_THAT(r.out, HasSubstr("Enqueued downlink"));
}

TEST_F(CredentialsTest, PicksTheLastKeyChosenOnTheConsole) {
  // Only the last key is one the broker takes.
  ServeApp(R"({"id":"myapp","access_keys":[)"
           R"({"name":"first","key":"key1","rights":["messages:up:r"]},)"
           R"({"name":"second","key":"key3","rights":["devices"]},)"
           R"({"name":"last","key":"key2","rights":["messages:down:w"]}]})");
  // The highest number offered is still a valid choice; the next test refuses 4, the first one
  // past it.
  auto r = Downlink({}, "3\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Enter the number (1 - 3) > "));
  EXPECT_THAT(r.out, HasSubstr("Username=myapp"));
  EXPECT_THAT(r.out, HasSubstr("Enqueued downlink"));
}

TEST_F(CredentialsTest, ChoicesOutsideTheTableAreRefused) {
  ServeApp(kThreeKeys);
  // 0 and 4 lie just outside 1 to 3. A word and an input that ends without an answer are refused
  // in the same way, with no second question and no default.
  for (const char* answer : {"0\n", "4\n", "word\n", ""}) {
    auto r = Downlink({}, answer);
    EXPECT_EQ(r.status, 1) << answer;
    EXPECT_THAT(r.out + r.err, HasSubstr("Failed to get MQTT credentials")) << answer;
    EXPECT_THAT(r.out + r.err, HasSubstr("Invalid choice for access key")) << answer;
  }
}

TEST_F(CredentialsTest, AChoiceLongerThanAnyLineConnectsNowhere) {
  ServeApp(kThreeKeys);
  // 64 * 1024 + 1 = 65537 bytes without a line end, one more than the limit in the message. The
  // error is that of the reader, not "Invalid choice for access key".
  auto r = Downlink({}, std::string(64 * 1024 + 1, ' '));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("FATAL Failed to get MQTT credentials"));
  EXPECT_THAT(r.out, HasSubstr("error=the input line is longer than 65536 bytes"));
  EXPECT_THAT(r.out, Not(HasSubstr("Connecting to MQTT")));
}

TEST_F(CredentialsTest, NamedKeyIsLookedUpExactly) {
  ServeApp(kThreeKeys);
  // No answer is supplied on standard input, so a question would end this run as the empty choice
  // does above.
  auto r = Downlink({"--access-key", "second"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Which one do you want to use?")));

  // Differs from the stored name only in the case of one letter, which is enough not to match.
  auto wrong = Downlink({"--access-key", "Second"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.out + wrong.err, HasSubstr("Access key with name Second does not exist"));
}

TEST_F(CredentialsTest, TheOnlyKeyIsUsedWithoutAsking) {
  // The empty list of rights does not keep the key from being used.
  ServeApp(R"({"id":"myapp","access_keys":[{"name":"only","key":"key2","rights":[]}]})");
  auto r = Downlink();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Which one do you want to use?")));
}

TEST_F(CredentialsTest, ApplicationWithoutKeys) {
  // The list of keys is absent from the reply altogether, which must read as an application with
  // no keys.
  ServeApp(R"({"id":"myapp"})");
  auto r = Downlink();
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err,
              HasSubstr("Can not connect to MQTT. Your application does not have any access keys."));
  // With a name given, the message is about that name and not about the missing keys.
  auto named = Downlink({"--access-key", "any"});
  EXPECT_EQ(named.status, 1);
  EXPECT_THAT(named.out + named.err, HasSubstr("Access key with name any does not exist"));
}

TEST_F(CredentialsTest, ConfiguredUsernameNeedsNoAccountServer) {
  // "alice" is a user of the fixture's broker and no application, so the login works only if both
  // settings are passed on as they are.
  box.Env()["VYNCTL_MQTT_USERNAME"] = "alice";
  box.Env()["VYNCTL_MQTT_PASSWORD"] = "secret";
  auto r = Downlink();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Username=alice"));
  // No reply was set up with ServeApp either: the configured name must make the lookup needless.
  EXPECT_EQ(AppLookups(), 0u);
}

TEST_F(CredentialsTest, TLSPortIsRefusedAfterTheCredentials) {
  ServeApp(kThreeKeys);
  box.Env()["VYNCTL_MQTT_ADDRESS"] = "127.0.0.1:8883";
  // The broker would not take the key of "first", but that does not matter here, as the run ends
  // before any login.
  auto r = Downlink({"--access-key", "first"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("TLS connections are not yet supported by vynctl"));
  // The one lookup shows the order: the access key is fetched first, and the port is refused
  // afterwards.
  EXPECT_EQ(AppLookups(), 1u);
}

}  // namespace
}  // namespace vyn::mqtttests
