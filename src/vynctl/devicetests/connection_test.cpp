// The road of every device command to the Handler: the Discovery lookup,
// the application-scoped token, the dial of the announcement and the
// failures on the way, seen through `devices info`.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

::handler::Device SomeDevice() {
  ::handler::Device d;
  d.set_app_id(kAppID);
  d.set_dev_id("test");
  d.mutable_lorawan_device()->set_app_id(kAppID);
  d.mutable_lorawan_device()->set_dev_id("test");
  return d;
}

class HandlerConnection : public NetworkKit {
 protected:
  HandlerConnection() { handler.calls.On("GetDevice", Answer::Reply(SomeDevice())); }
  RunResult Info(std::vector<std::string> extra = {}, RunOptions options = {}) {
    std::vector<std::string> args = {"devices", "info", "test"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, options);
  }
};

TEST_F(HandlerConnection, FindsTheHandlerAndCallsItWithTheScopedToken) {
  StartHandler();
  RunResult r = Info();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Discovering Handler...                   Handler=vyn-handler-eu\n"));
  EXPECT_THAT(r.out, HasSubstr("Connecting with Handler...               Handler=" + handler.Address() + "\n"));

  std::vector<RecordedCall> lookups = discovery.calls.CallsTo("Get");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Request<::discovery::GetRequest>().service_name(), "handler");
  EXPECT_EQ(lookups[0].Request<::discovery::GetRequest>().id(), kHandlerID);
  EXPECT_EQ(lookups[0].Metadata("token"), kAccessToken);
  EXPECT_EQ(lookups[0].Metadata("service-name"), "vynctl");
  EXPECT_THAT(lookups[0].Metadata("id"), HasSubstr("vynctl"));

  EXPECT_THAT(ScopesAsked(), ::testing::ElementsAre("apps:test"));
  std::vector<RecordedCall> calls = handler.calls.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "GetDevice");
  EXPECT_EQ(calls[0].Metadata("token"), kScopedToken);
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().app_id(), kAppID);
  EXPECT_EQ(calls[0].Request<::handler::DeviceIdentifier>().dev_id(), "test");
}

TEST_F(HandlerConnection, HandlerIDFromFlagEnvironmentOrFile) {
  StartHandler({.id = "flag-handler"});
  discovery.Add(HandlerAnnouncement({.id = "env-handler"}));
  discovery.Add(HandlerAnnouncement({.id = "file-handler"}));
  box.WriteFile(box.Home() / ".vynctl.yml", "handler-id: file-handler\n");
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::optional<std::string> env;
    std::string asked;
  };
  const Case cases[] = {
      {"file", {}, std::nullopt, "file-handler"},
      {"environment over file", {}, "env-handler", "env-handler"},
      {"flag over environment", {"--handler-id", "flag-handler"}, "env-handler", "flag-handler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    discovery.calls.ClearCalls();
    RunResult r = Info(c.flags, {.env = {{"VYNCTL_HANDLER_ID", c.env}}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Handler=" + c.asked + "\n"));
    ASSERT_EQ(discovery.calls.CallsTo("Get").size(), 1u);
    EXPECT_EQ(discovery.calls.CallsTo("Get")[0].Request<::discovery::GetRequest>().id(), c.asked);
  }
}

}  // namespace
}  // namespace vyn::testing
