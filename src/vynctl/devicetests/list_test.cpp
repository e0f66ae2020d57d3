// `devices list` and its alias `ls` end to end: the table in the order the
// Handler sends, long descriptions, devices of every kind, an empty
// application and the failures.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Adds nothing to the kit; each test scripts GetDevicesForApplication and starts the Handler
// itself.
class DevicesList : public NetworkKit {};

TEST_F(DevicesList, PrintsTheTableInTheOrderReceived) {
  ::handler::Device abp = ABPDevice("abp");
  // One character over the limit of 40: the table keeps 37 and adds "...", which makes 40 again.
  // The next device has exactly 40 and is printed whole.
  abp.set_description(std::string(41, 'x'));
  ::handler::Device otaa = OTAADevice("otaa");
  otaa.set_description(std::string(40, 'y'));
  ::handler::Device other;
  // Without a LoRaWAN part the row holds only the padded ID, with no tabs or empty cells after it.
  other.set_app_id(kAppID);
  other.set_dev_id("other");
  handler.calls.On("GetDevicesForApplication",
                   Answer::Reply(DeviceListOf({abp, otaa, OnJoinTemplate("prefix"), other})));
  StartHandler();

  for (const char* name : {"list", "ls"}) {
    SCOPED_TRACE(name);
    handler.calls.ClearCalls();
    RunResult r = Run({"devices", name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Each column is as wide as its widest cell: 6 for "prefix", 16 for the EUIs, 8 for the
    // address and 40 for the description, so that heading gets 29 spaces after its 11 letters. The
    // rows are in the order sent, not sorted: "other" comes after "prefix".
    EXPECT_THAT(r.out, HasSubstr("\n\n"
                                 "DevID \tAppEUI          \tDevEUI          \tDevAddr \tDescription" + std::string(29, ' ') +
                                 "\n"
                                 "abp   \t70B3D57EF0000024\t0001D544B2936FCE\t26001ADA\t" + std::string(37, 'x') + "...\n"
                                 "otaa  \t70B3D57EF0000024\t0001D544B2936FCE\t<nil>   \t" + std::string(40, 'y') + "\n"
                                 "prefix\t70B3D57EF0000024\tregister on join\t<nil>   \t"
                                 "Device template for on-join registrat...\n"
                                 "other \n"
                                 "\n"));
    EXPECT_THAT(r.out, HasSubstr("  INFO Listed 4 devices"));
    EXPECT_THAT(r.out, EndsWith("AppID=test\n"));

    std::vector<RecordedCall> calls = handler.calls.Calls();
    // The calls are cleared on each pass, so this proves that one request fetches the whole list
    // under either name.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "GetDevicesForApplication");
    EXPECT_EQ(calls[0].Request<::handler::ApplicationIdentifier>().app_id(), kAppID);
    EXPECT_EQ(calls[0].Metadata("token"), kScopedToken);
    // No paging metadata is sent, so the Handler is not asked to shorten the list.
    EXPECT_FALSE(calls[0].HasMetadata("limit"));
    EXPECT_FALSE(calls[0].HasMetadata("offset"));
  }
}

TEST_F(DevicesList, EmptyApplication) {
  handler.calls.On("GetDevicesForApplication", Answer::Reply(::handler::DeviceList()));
  StartHandler();
  RunResult r = Run({"devices", "list"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // With no rows the headings set the widths themselves, so none of them is padded.
  EXPECT_THAT(r.out, HasSubstr("\n\nDevID\tAppEUI\tDevEUI\tDevAddr\tDescription\n\n"));
  EXPECT_THAT(r.out, HasSubstr("  INFO Listed 0 devices"));
}

// More devices than fit the gRPC runtime's own limit of 4 MiB for one
// answer: every one is listed.
TEST_F(DevicesList, AnAnswerPastFourMebibytes) {
  constexpr int kCount = 55000;
  std::vector<::handler::Device> devices;
  std::string rows;
  for (int i = 0; i < kCount; i++) {
    char id[16];
    // Every ID is 6 characters, "d00000" to "d54999", which fits the buffer and makes the DevID
    // column one wider than its heading.
    std::snprintf(id, sizeof id, "d%05d", i);
    const bool abp = i % 2 == 0;
    devices.push_back(abp ? ABPDevice(id) : OTAADevice(id));
    // The expected rows are built alongside the devices: even numbers have an address, odd ones a
    // missing one padded to 8. The empty description is padded to the 11 letters of its heading.
    rows += std::string(id) + "\t70B3D57EF0000024\t0001D544B2936FCE\t" + (abp ? "26001ADA" : "<nil>   ") + "\t" +
            std::string(11, ' ') + "\n";
  }
  const ::handler::DeviceList list = DeviceListOf(devices);
  // Guards the test itself: if the sample devices became smaller, the list could drop below the
  // limit and the run would prove nothing.
  ASSERT_GT(list.ByteSizeLong(), 4u << 20);
  handler.calls.On("GetDevicesForApplication", Answer::Reply(list));
  StartHandler();
  RunResult r = Run({"devices", "list"});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  const std::string table = "DevID \tAppEUI          \tDevEUI          \tDevAddr \tDescription\n" + rows;
  // A plain search with a shortened message, since a failing matcher would print the whole table,
  // about 3.4 million characters (55000 rows of 62).
  EXPECT_TRUE(r.out.find("\n\n" + table + "\n") != std::string::npos) << r.out.substr(0, 2000);
  EXPECT_THAT(r.out, HasSubstr("  INFO Listed 55000 devices"));
}

TEST_F(DevicesList, OtherApplicationFromTheFlag) {
  handler.calls.On("GetDevicesForApplication", Answer::Reply(::handler::DeviceList()));
  StartHandler();
  RunResult r = Run({"devices", "list", "--app-id", "other-app"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("AppID=other-app\n"));
  // The flag has to change the token's scope as well as the ID in the request, or the token would
  // be for the configured application.
  EXPECT_THAT(ScopesAsked(), ::testing::ElementsAre("apps:other-app"));
  EXPECT_EQ(handler.calls.Calls().at(0).Request<::handler::ApplicationIdentifier>().app_id(), "other-app");
}

TEST_F(DevicesList, Failures) {
  StartHandler();
  for (const Answer& answer : {Answer::Error(grpc::StatusCode::NOT_FOUND, "application test not found"),
                               Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "not your application")}) {
    SCOPED_TRACE(answer.status.error_message());
    // Replaces the answer of the previous pass, which works while the Handler is already running.
    handler.calls.On("GetDevicesForApplication", answer);
    RunResult r = Run({"devices", "list"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr("Could not get devices."));
    EXPECT_THAT(r.out + r.err, HasSubstr(answer.status.error_message()));
    EXPECT_THAT(r.out, Not(HasSubstr("Listed")));
  }
}

}  // namespace
}  // namespace vyn::testing
