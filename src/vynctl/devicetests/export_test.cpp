// `devices export`, `export-all`, `convert-to-abp` and `convert-all-to-abp`
// against the fake Handler: the exact JSON lines on standard output (logs
// on standard error), the frequency-plan check, and the devices the
// conversions send back.
#include "testing/network/kit.h"
#include "testing/network/samples.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the export and conversion commands against a fake Handler that returns sample devices, and
// compares the output byte for byte with lines written out by hand. Two builders make the samples,
// one over the air and one personalised, and each has a matching expected line, so a change to a
// builder needs the same change in its line. Larger lists are made from the same pair by replacing
// the ID. Export tests look at standard output and standard error separately, since only records
// may appear on the former. Conversion tests look at the devices sent back through SetDevice.
constexpr char kExportDevEUI[] = "0004A30B001C0530";
constexpr char kExportAppKey[] = "8C23640ED5851CF3DCF87E016D8386B3";
constexpr char kExportNwkSKey[] = "4E1D7A93C2B850F6E3A7D19C05B82F64";
constexpr char kExportAppSKey[] = "B7E0C3A95D21F48E6A0D9C37B15E82F4";
constexpr char kExportDevAddr[] = "0A1B2C3D";

// An over-the-air device: EUIs and an AppKey, no session.
::handler::Device ExportOTAADevice(const std::string& id) {
  ::handler::Device d;
  d.set_app_id(kAppID);
  d.set_dev_id(id);
  auto* lw = d.mutable_lorawan_device();
  lw->set_app_id(kAppID);
  lw->set_dev_id(id);
  lw->set_app_eui(HexBytes(kAppEUI));
  lw->set_dev_eui(HexBytes(kExportDevEUI));
  lw->set_app_key(HexBytes(kExportAppKey));
  // Set here and left unset in the personalised sample, which sets the disabled counter check
  // instead. The two expected lines therefore show supports_32_bit_f_cnt and resets_f_cnt each
  // once as true and once as false.
  lw->set_uses32_bit_f_cnt(true);
  return d;
}

// A personalised device with a session, a location and attributes.
::handler::Device ExportABPDevice(const std::string& id) {
  ::handler::Device d;
  d.set_app_id(kAppID);
  d.set_dev_id(id);
  d.set_description("a<b & c>d");
  // 52.1 has no exact float value, so the export shows it widened to double as 52.099998474121094,
  // while 5.5 is exact and stays 5.5.
  d.set_latitude(52.1f);
  d.set_longitude(5.5f);
  d.set_altitude(20);
  (*d.mutable_attributes())["z"] = "last";
  (*d.mutable_attributes())["a"] = "first";
  auto* lw = d.mutable_lorawan_device();
  lw->set_app_id(kAppID);
  lw->set_dev_id(id);
  lw->set_app_eui(HexBytes(kAppEUI));
  lw->set_dev_eui(HexBytes(kExportDevEUI));
  lw->set_dev_addr(HexBytes(kExportDevAddr));
  lw->set_nwk_s_key(HexBytes(kExportNwkSKey));
  lw->set_app_s_key(HexBytes(kExportAppSKey));
  lw->set_f_cnt_up(7);
  lw->set_f_cnt_down(3);
  lw->set_disable_f_cnt_check(true);
  return d;
}

// The device ID appears twice, as device_id and as name, and the AppEUI is exported as join_eui.
// There is no session or locations member, because the sample has no DevAddr and no coordinates.
// The newline belongs to the record.
const std::string kOTAALine =
    std::string(R"({"ids":{"device_id":"otaa","application_ids":{"application_id":"test"},)") +
    R"("dev_eui":"0004A30B001C0530","join_eui":"70B3D57EF0000024"},"name":"otaa",)" +
    R"("lorawan_version":"MAC_V1_0_2","lorawan_phy_version":"PHY_V1_0_2_REV_B","frequency_plan_id":"EU_863_870",)" +
    R"("supports_join":true,"root_keys":{"app_key":{"key":"8C4F2A19D07E3B65A1F9C20E7D3B4A58"}},)" +
    R"("mac_settings":{"rx1_delay":{"value":"RX_DELAY_1"},"supports_32_bit_f_cnt":true,"resets_f_cnt":false}})" +
    "\n";

const std::string kABPLine =
    std::string(R"({"ids":{"device_id":"abp","application_ids":{"application_id":"test"},)") +
    R"("dev_eui":"0004A30B001C0530","join_eui":"70B3D57EF0000024"},"name":"abp",)" +
    R"("description":"a\u003cb \u0026 c\u003ed","attributes":{"a":"first","z":"last"},"dev_addr":"0A1B2C3D",)" +
    R"("locations":{"user":{"latitude":52.099998474121094,"longitude":5.5,"altitude":20,"source":"SOURCE_REGISTRY"}},)" +
    R"("lorawan_version":"MAC_V1_0_2","lorawan_phy_version":"PHY_V1_0_2_REV_B","frequency_plan_id":"EU_863_870",)" +
    R"("supports_join":false,"mac_settings":{"rx1_delay":{"value":"RX_DELAY_1"},"supports_32_bit_f_cnt":false,)" +
    R"("resets_f_cnt":true},"session":{"dev_addr":"0A1B2C3D","keys":{"app_s_key":{"key":"B7E0C3A95D21F48E6A0D9C37B15E82F4"},)" +
    R"("f_nwk_s_int_key":{"key":"4E1D7A93C2B850F6E3A7D19C05B82F64"}},"last_f_cnt_up":7,"last_n_f_cnt_down":3}})" + "\n";

// `line` (one of the lines above) for the device named `id`.
std::string LineFor(std::string line, const std::string& from, const std::string& id) {
  // Searching with the quotes included keeps a short name from matching inside another word, and
  // the size plus 2 covers both quotes. For "otaa" and "d00000" this replaces 6 characters with 8,
  // twice in the line. The new ID must differ from the old one, or the loop would find its own
  // replacement for ever.
  for (size_t at; (at = line.find("\"" + from + "\"")) != std::string::npos;) line.replace(at, from.size() + 2, "\"" + id + "\"");
  return line;
}

// n devices, over the air and personalised in turn, and the lines of their
// export.
std::pair<std::vector<::handler::Device>, std::string> ManyDevices(int n) {
  std::vector<::handler::Device> devices;
  std::string lines;
  for (int i = 0; i < n; i++) {
    char id[16];
    // Five padded digits give every device up to number 99999 an ID of the same length, such as
    // d00007, which fits the buffer with its terminator.
    std::snprintf(id, sizeof id, "d%05d", i);
    // Even numbers are over the air and odd ones personalised, so neighbouring records differ in
    // shape and a swap would show.
    const bool otaa = i % 2 == 0;
    devices.push_back(otaa ? ExportOTAADevice(id) : ExportABPDevice(id));
    // Lines are appended in device order, so the string is the exact output expected for the whole
    // list.
    lines += otaa ? LineFor(kOTAALine, "otaa", id) : LineFor(kABPLine, "abp", id);
  }
  return {devices, lines};
}

class Export : public NetworkKit {
 protected:
  // Runs `command` (vynctl as "$0") through the shell, so that its standard
  // output can go to a pipe or a file the test chooses; the shell's own
  // output ends with "status=" and vynctl's exit status.
  RunResult Shell(const std::string& command) {
    // PIPESTATUS[0] is the status of the first command in the pipeline, here vynctl; $? would give
    // that of the reader after the pipe. It needs bash rather than a plain sh. The echo stands
    // after the semicolon, outside the command's redirection, so the status still reaches the
    // captured output. The path after the script text becomes $0.
    return box.RunProgram("/bin/bash", {"-c", command + "; echo \"status=${PIPESTATUS[0]}\"", VynctlPath()});
  }
  RunResult ExportOne(const ::handler::Device& device, std::vector<std::string> flags) {
    handler.calls.On("GetDevice", Answer::Reply(device));
    StartHandler();
    std::vector<std::string> args = {"devices", "export", device.dev_id()};
    args.insert(args.end(), flags.begin(), flags.end());
    return Run(args);
  }
};

TEST_F(Export, WritesOneJSONLineOnStandardOutputAndLogsOnStandardError) {
  struct Case {
    const char* name;
    ::handler::Device device;
    std::string line;
  };
  const Case cases[] = {
      {"over the air, no session", ExportOTAADevice("otaa"), kOTAALine},
      {"personalised, session, location, escaped description", ExportABPDevice("abp"), kABPLine},
  };
  StartHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the answer while the Handler is running, so one Handler serves both rows.
    handler.calls.On("GetDevice", Answer::Reply(c.device));
    RunResult r = Run({"devices", "export", c.device.dev_id(), "--frequency-plan-id", "EU_863_870"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // An exact comparison: a single log line straying onto standard output would fail it.
    EXPECT_EQ(r.out, c.line);
    EXPECT_THAT(r.err, HasSubstr("Using Application"));
    EXPECT_THAT(r.err, HasSubstr("Connecting with Handler..."));
  }
  std::vector<RecordedCall> calls = handler.calls.CallsTo("GetDevice");
  // The calls are not cleared between the rows, so both are still recorded and index 1 belongs to
  // the second row.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Request<::handler::DeviceIdentifier>().dev_id(), "abp");
}

TEST_F(Export, SessionAndLocationEdges) {
  ::handler::Device no_app_s_key = ExportABPDevice("abp");
  // Only this key is removed from a device that otherwise has a full session. The session must
  // still be exported, with an empty app_s_key.
  no_app_s_key.mutable_lorawan_device()->clear_app_s_key();
  ::handler::Device no_dev_addr = ExportABPDevice("abp");
  // Four zero bytes are a value that is present but counts as no address, so both the session and
  // the top-level dev_addr must be left out, even though the session keys are still set.
  no_dev_addr.mutable_lorawan_device()->set_dev_addr(std::string(4, '\0'));
  ::handler::Device longitude_only = ExportOTAADevice("otaa");
  // One non-zero coordinate is enough for a location, and the zero latitude is then left out of
  // it.
  longitude_only.set_longitude(5.5f);
  ::handler::Device altitude_only = ExportOTAADevice("otaa");
  // Altitude alone does not make a location.
  altitude_only.set_altitude(20);
  struct Case {
    const char* name;
    ::handler::Device device;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"all-zero AppSKey", no_app_s_key, {R"("app_s_key":{"key":""})", R"("session":{"dev_addr":"0A1B2C3D")"}, {}},
      {"all-zero DevAddr has no session", no_dev_addr, {}, {R"("session")", R"("dev_addr")"}},
      {"longitude only", longitude_only, {R"("locations":{"user":{"longitude":5.5,"source":"SOURCE_REGISTRY"}})"}, {}},
      {"altitude only has no location", altitude_only, {}, {R"("locations")"}},
  };
  StartHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.On("GetDevice", Answer::Reply(c.device));
    RunResult r = Run({"devices", "export", c.device.dev_id(), "--frequency-plan-id", "EU_863_870"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& text : c.present) EXPECT_THAT(r.out, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(text)));
  }
}

TEST_F(Export, RefusesAFrequencyPlanThatIsNotOneOfTheSixteen) {
  StartHandler();
  handler.calls.On("GetDevice", Answer::Reply(ExportOTAADevice("otaa")));
  // The error lists the sixteen accepted IDs in this order, so adding or moving a plan means
  // changing this text.
  const std::string allowed =
      "available_frequency_plan_ids=[AS_920_923_LBT AS_920_923 AS_923_925_LBT AS_923_925_VYN_AU AS_923_925 "
      "AU_915_928_FSB_1 AU_915_928_FSB_2 AU_915_928_FSB_6 CN_470_510_FSB_11 EU_863_870_VYN EU_863_870 IN_865_867 "
      "KR_920_923_VYN RU_864_870_VYN US_902_928_FSB_1 US_902_928_FSB_2]";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string shown;
  };
  // The newline closes each expected value: the missing plan must be shown as empty, and the
  // lower-case one exactly as typed, since the comparison is case-sensitive.
  const Case cases[] = {
      {"missing", {}, "frequency_plan_id=\n"},
      {"lower case", {"--frequency-plan-id", "eu_863_870"}, "frequency_plan_id=eu_863_870\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"devices", "export", "otaa"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    // The Handler has a valid device to give, yet no part of a record may be printed when the plan
    // is refused.
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, HasSubstr("Invalid --frequency-plan-id argument"));
    EXPECT_THAT(r.err, HasSubstr(allowed + " error=invalid_value " + c.shown));
  }
}

TEST_F(Export, AnotherFormatWritesNothingAndSucceeds) {
  // No frequency plan is passed, so this also shows that another format does not fail on the plan
  // check.
  RunResult r = ExportOne(ExportOTAADevice("otaa"), {"--format", "v2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.err, Not(HasSubstr("FATAL")));
}

TEST_F(Export, FailuresEndTheRunOnStandardError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // The last row gives no plan either, yet its message has to name the device ID.
  const Case cases[] = {
      {"device not found", {"devices", "export", "gone", "--frequency-plan-id", "EU_863_870"},
       "Could not get existing device."},
      {"list refused", {"devices", "export-all", "--frequency-plan-id", "EU_863_870"}, "Could not get devices."},
      {"bad device ID", {"devices", "export", "Not_Valid!"}, "Device ID"},
  };
  handler.calls.On("GetDevice", Answer::Error(grpc::StatusCode::NOT_FOUND, "device not found"));
  handler.calls.On("GetDevicesForApplication", Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "no rights"));
  StartHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

TEST_F(Export, ExportAllWritesEveryDeviceInOrder) {
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({ExportOTAADevice("otaa"), ExportABPDevice("abp")})));
  StartHandler();
  RunResult r = Run({"devices", "export-all", "--frequency-plan-id", "EU_863_870"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The records simply follow each other, one per line, with no enclosing array or separator.
  EXPECT_EQ(r.out, kOTAALine + kABPLine);
  std::vector<RecordedCall> calls = handler.calls.CallsTo("GetDevicesForApplication");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Request<::handler::ApplicationIdentifier>().app_id(), kAppID);
  // No paging values may be sent, so the request asks for the whole application at once.
  EXPECT_FALSE(calls[0].HasMetadata("limit"));
  EXPECT_FALSE(calls[0].HasMetadata("offset"));
}

// More devices than fit the gRPC runtime's own limit of 4 MiB for one
// answer: every one is exported.
TEST_F(Export, ExportAllOfAnAnswerPastFourMebibytes) {
  // 4 MiB is 4194304 bytes, so 42000 devices pass it once they average about 100 bytes each.
  auto [devices, lines] = ManyDevices(42000);
  const ::handler::DeviceList list = DeviceListOf(devices);
  // Guards the premise of the test: if the samples became smaller, the list could drop below the
  // limit and the run would prove nothing.
  ASSERT_GT(list.ByteSizeLong(), 4u << 20);
  handler.calls.On("GetDevicesForApplication", Answer::Reply(list));
  StartHandler();
  RunResult r = Run({"devices", "export-all", "--frequency-plan-id", "EU_863_870"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.size(), lines.size());
  // Compared inside EXPECT_TRUE so that a mismatch prints only the first 2000 characters and not
  // two texts of several megabytes. The size check before it gives a short first hint.
  EXPECT_TRUE(r.out == lines) << r.out.substr(0, 2000);
}

// A closed pipe or a full disk ends the run with the export's fatal line,
// not with a signal; the records written before it stay written.
TEST_F(Export, AFailedWriteEndsTheRunWithTheExportsFatalLine) {
  auto [devices, lines] = ManyDevices(2000);  // far more than a pipe holds
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf(devices)));
  handler.calls.On("GetDevice", Answer::Reply(ExportOTAADevice("otaa")));
  StartHandler();
  // The escaped "$0" is expanded by the shell, where it holds the path of vynctl, and the quotes
  // keep a path with spaces in one piece.
  const std::string all = "\"$0\" devices export-all --frequency-plan-id EU_863_870";
  const std::string one = "\"$0\" devices export otaa --frequency-plan-id EU_863_870";
  struct Case {
    const char* name;
    std::string command, cause;
  };
  // head leaves after 100 bytes, so later writes find no reader, while /dev/full refuses every
  // write for lack of space. The single export is tried only on the full disk, because one short
  // record could fit into the pipe before the reader leaves.
  const Case cases[] = {
      {"export-all into a reader that went away", all + " | head -c 100 >/dev/null", "Broken pipe"},
      {"export-all onto a full disk", all + " >/dev/full", "No space left on device"},
      {"export onto a full disk", one + " >/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Shell(c.command);
    // Death by SIGPIPE would show as status=141, which is 128 plus signal 13, so status=1 shows
    // that the program handled the failed write itself.
    EXPECT_THAT(r.out, ::testing::EndsWith("status=1\n")) << r.err;
    EXPECT_THAT(r.err, HasSubstr("FATAL Could not export device in v3 format"));
    EXPECT_THAT(r.err, HasSubstr("error=write /dev/stdout: " + c.cause));
  }
}

TEST_F(Export, ExportAllOfAnEmptyApplicationWritesNothingWhateverThePlan) {
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({})));
  StartHandler();
  // The plan is left out on purpose: with no device to convert it is not checked, whereas
  // exporting a device without a plan ends with status 1.
  RunResult r = Run({"devices", "export-all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, IsEmpty());
}

class ConvertToABP : public NetworkKit {};

TEST_F(ConvertToABP, SendsTheDeviceWithAnAllZeroAppKeyAndKeepsTheOldOne) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::map<std::string, std::string> attributes;
  };
  const Case cases[] = {
      {"not kept", {}, {}},
      {"kept in an attribute", {"--save-to-attribute", "appkey"}, {{"appkey", kExportAppKey}}},
  };
  handler.calls.On("GetDevice", Answer::Reply(ExportOTAADevice("otaa")));
  handler.calls.On("SetDevice", Answer::Ok());
  StartHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    std::vector<std::string> args = {"devices", "convert-to-abp", "OTAA"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The old key is logged in both rows, whether or not it is also saved in an attribute.
    EXPECT_THAT(r.out, HasSubstr("Remove device AppKey                     AppID=test DevID=otaa OriginalAppKey=" +
                                 std::string(kExportAppKey) + "\n"));
    std::vector<RecordedCall> sets = handler.calls.CallsTo("SetDevice");
    ASSERT_EQ(sets.size(), 1u);
    const auto& sent = sets[0].Request<::handler::Device>();
    ::handler::Device want = ExportOTAADevice("otaa");
    // The key is sixteen zero bytes and not an absent field. The two serialize differently, so the
    // comparison below would notice a key that was merely cleared.
    want.mutable_lorawan_device()->set_app_key(std::string(16, '\0'));
    for (const auto& [name, value] : c.attributes) (*want.mutable_attributes())[name] = value;
    // Comparing whole serialized records shows that the conversion leaves every other field as the
    // Handler gave it. With at most one attribute, map order cannot disturb the bytes.
    EXPECT_EQ(sent.SerializeAsString(), want.SerializeAsString()) << sets[0].RequestText();
  }
}

TEST_F(ConvertToABP, ADeviceWithoutAppKeyIsNotSent) {
  handler.calls.On("GetDevice", Answer::Reply(ExportABPDevice("abp")));
  StartHandler();
  RunResult r = Run({"devices", "convert-to-abp", "abp"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Device has no AppKey                     AppID=test DevID=abp\n"));
  EXPECT_THAT(handler.calls.CallsTo("SetDevice"), IsEmpty());
}

TEST_F(ConvertToABP, ConvertAllHandlesEveryDeviceAndStopsAtAFailedUpdate) {
  // The device without an AppKey stands in the middle, so reaching "two" shows that skipping a
  // device does not end the loop.
  handler.calls.On("GetDevicesForApplication",
                   Answer::Reply(DeviceListOf({ExportOTAADevice("one"), ExportABPDevice("abp"), ExportOTAADevice("two")})));
  handler.calls.On("SetDevice", Answer::Ok());
  StartHandler();
  RunResult r = Run({"devices", "convert-all-to-abp"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Remove device AppKey                     AppID=test DevID=one"));
  EXPECT_THAT(r.out, HasSubstr("Device has no AppKey                     AppID=test DevID=abp"));
  EXPECT_THAT(r.out, HasSubstr("Remove device AppKey                     AppID=test DevID=two"));
  std::vector<std::string> sent;
  for (const RecordedCall& call : handler.calls.CallsTo("SetDevice")) {
    sent.push_back(call.Request<::handler::Device>().dev_id());
  }
  EXPECT_THAT(sent, ElementsAre("one", "two"));

  handler.calls.ClearCalls();
  // The answers are used in turn: "one" is updated and "two" is refused. The device list scripted
  // above still applies, as clearing removes only the recorded calls.
  handler.calls.On("SetDevice", {Answer::Ok(), Answer::Error(grpc::StatusCode::UNAVAILABLE, "busy")});
  r = Run({"devices", "convert-all-to-abp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not update Device"));
  // Two calls and not three, because the personalised device is never sent.
  EXPECT_EQ(handler.calls.CallsTo("SetDevice").size(), 2u);
}

// The Handler may have applied a change whose answer never came: the
// removed key is then in the fatal line, never lost.
TEST_F(ConvertToABP, AnUnansweredUpdateNamesTheRemovedKey) {
  // Differs from the sample key, so the second row can tell whether the fatal line names the key
  // of the device that failed or that of the one before it.
  constexpr char kSecondAppKey[] = "3DCD11150C624B009D33632148C05D3F";
  ::handler::Device second = ExportOTAADevice("two");
  second.mutable_lorawan_device()->set_app_key(HexBytes(kSecondAppKey));
  handler.calls.On("GetDevice", Answer::Reply(ExportOTAADevice("otaa")));
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({ExportOTAADevice("one"), second})));
  StartHandler();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // One answer for each expected SetDevice call. The length is also the expected number of
    // calls, so a silent second attempt after the lost answer would fail the row.
    std::vector<Answer> updates;
    std::string fatal;
  };
  // Each expected text runs on to " error=", which fixes the full key directly before the cause.
  // In the second row the first update succeeds, so only the second device's key may be in the
  // fatal line.
  const Case cases[] = {
      {"one device, connection gone",
       {"devices", "convert-to-abp", "otaa"},
       {Answer::Error(grpc::StatusCode::UNAVAILABLE, "Socket closed")},
       " FATAL Could not update Device                  AppID=test DevID=otaa OriginalAppKey=" +
           std::string(kExportAppKey) + " error="},
      {"the second of all, cancelled",
       {"devices", "convert-all-to-abp"},
       {Answer::Ok(), Answer::Error(grpc::StatusCode::CANCELLED, "Cancelled")},
       " FATAL Could not update Device                  AppID=test DevID=two OriginalAppKey=" +
           std::string(kSecondAppKey) + " error="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    handler.calls.On("SetDevice", c.updates);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.fatal));
    EXPECT_EQ(handler.calls.CallsTo("SetDevice").size(), c.updates.size());
  }
}

TEST_F(ConvertToABP, ArgumentCountAndLookupFailures) {
  handler.calls.On("GetDevice", Answer::Error(grpc::StatusCode::NOT_FOUND, "device not found"));
  handler.calls.On("GetDevicesForApplication", Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "no rights"));
  StartHandler();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // Both conversions report a failed lookup with the same words, unlike export-all, which says
  // "Could not get devices." when the list is refused.
  const Case cases[] = {
      {"no device ID", {"devices", "convert-to-abp"}, "Invalid number of arguments"},
      {"device not found", {"devices", "convert-to-abp", "gone"}, "Could not get existing device."},
      {"list refused", {"devices", "convert-all-to-abp"}, "Could not get existing device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    // Both streams are joined because this test fixes the message and not where it is printed.
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message));
  }
  // Checked once after the loop, where the calls of all three rows are still recorded: a failed
  // lookup must not lead to an update.
  EXPECT_THAT(handler.calls.CallsTo("SetDevice"), IsEmpty());
}

}  // namespace
}  // namespace vyn::testing
