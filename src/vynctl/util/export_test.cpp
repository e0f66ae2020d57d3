/*
 * Checks the v3 JSON export of a handler device against exact text, and the removal of a device's
 * AppKey. Most tests change a few fields of otaaDevice and pass it through line, which exports the
 * record and then marshals it. Comparing whole strings pins the order of the members and which are
 * left out, not only their values. The stream and descriptor tests reuse line's result plus a
 * newline as the expected output. Functions that return errors::Error give a true value on
 * failure, so ASSERT_FALSE around such a call means it succeeded.
 */
#include "vynctl/util/export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace vyn::util {
namespace {

// The baseline device: it has an AppKey but neither a device address nor session keys, so it
// exports with join support and without a session. The IDs are set on both the device and its
// LoRaWAN record. The parse results are dereferenced unchecked, so a changed literal must stay
// well-formed hex.
handler::Device otaaDevice() {
  handler::Device d;
  d.AppID = "app-id";
  d.DevID = "dev";
  auto& l = d.InitLoRaWANDevice();
  l.AppID = "app-id";
  l.DevID = "dev";
  l.AppEUI = *types::ParseAppEUI("70B3D57EF0000024");
  l.DevEUI = *types::ParseDevEUI("0004A30B001A2B3C");
  l.AppKey = *types::ParseAppKey("01020304050607080910111213141516");
  return d;
}

// Uses EXPECT because a gtest ASSERT returns without a value and does not compile in a function
// that has a result. The early return keeps a failed result from being dereferenced; the caller's
// comparison then fails against the empty string.
std::string line(const handler::Device& d, std::string_view plan = "EU_863_870") {
  Result<v3Device> rec = exportV3Device(d, plan);
  EXPECT_TRUE(rec.ok());
  if (!rec.ok()) return "";
  Result<std::string> text = MarshalV3Device(*rec);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : "";
}

// Ends in a comma, so another member has to follow it. It names the default plan of line, so a
// test with another plan must spell this part out.
constexpr const char* kTail =
    R"("lorawan_version":"MAC_V1_0_2","lorawan_phy_version":"PHY_V1_0_2_REV_B","frequency_plan_id":"EU_863_870",)";
// Has no trailing comma, so it can close the object. Both flags are false because the devices
// compared with it set neither Uses32BitFCnt nor DisableFCntCheck.
constexpr const char* kMAC = R"("mac_settings":{"rx1_delay":{"value":"RX_DELAY_1"},"supports_32_bit_f_cnt":false,"resets_f_cnt":false})";

TEST(ExportTest, OTAADeviceWithoutSession) {
  EXPECT_EQ(line(otaaDevice()),
            std::string(R"({"ids":{"device_id":"dev","application_ids":{"application_id":"app-id"},)"
                        R"("dev_eui":"0004A30B001A2B3C","join_eui":"70B3D57EF0000024"},"name":"dev",)") +
                kTail + R"("supports_join":true,"root_keys":{"app_key":{"key":"01020304050607080910111213141516"}},)" +
                kMAC + "}");
}

TEST(ExportTest, ABPDeviceWithEverything) {
  handler::Device d;
  d.AppID = "app";
  d.DevID = "abp";
  d.Description = "a<b & c>d";
  // The keys are given as z, a and expected as a, z. The byte 0xff is not valid UTF-8 and comes
  // out as the replacement character.
  d.Attributes = {{"z", "1"}, {"a", "\xff"}};
  // A float cannot hold 52.1 exactly; widened to double it prints as 52.099998474121094, whereas
  // 4.5 is exact and stays short.
  d.Latitude = 52.1f;
  d.Longitude = 4.5f;
  d.Altitude = -3;
  auto& l = d.InitLoRaWANDevice();
  l.DevAddr = *types::ParseDevAddr("26001A00");
  l.NwkSKey = *types::ParseNwkSKey("44024241ED4CE9A68C6A8BC055233FD3");
  l.FCntUp = 7;
  l.FCntDown = 3;
  l.Uses32BitFCnt = true;
  // Exported as resets_f_cnt, just as Uses32BitFCnt becomes supports_32_bit_f_cnt.
  l.DisableFCntCheck = true;
  EXPECT_EQ(line(d, "US_902_928_FSB_2"),
            R"({"ids":{"device_id":"abp","application_ids":{"application_id":"app"}},"name":"abp",)"
            R"("description":"a\u003cb \u0026 c\u003ed","attributes":{"a":"\ufffd","z":"1"},"dev_addr":"26001A00",)"
            R"("locations":{"user":{"latitude":52.099998474121094,"longitude":4.5,"altitude":-3,"source":"SOURCE_REGISTRY"}},)"
            R"("lorawan_version":"MAC_V1_0_2","lorawan_phy_version":"PHY_V1_0_2_REV_B","frequency_plan_id":"US_902_928_FSB_2",)"
            R"("supports_join":false,"mac_settings":{"rx1_delay":{"value":"RX_DELAY_1"},"supports_32_bit_f_cnt":true,"resets_f_cnt":true},)"
            R"("session":{"dev_addr":"26001A00","keys":{"app_s_key":{"key":""},"f_nwk_s_int_key":{"key":"44024241ED4CE9A68C6A8BC055233FD3"}},)"
            R"("last_f_cnt_up":7,"last_n_f_cnt_down":3}})");
}

TEST(ExportTest, LocationsAndSessionConditions) {
  handler::Device d = otaaDevice();
  // One non-zero coordinate is enough for a location, and the latitude, still zero, is left out of
  // it.
  d.Longitude = 5.5f;
  EXPECT_NE(line(d).find(R"("locations":{"user":{"longitude":5.5,"source":"SOURCE_REGISTRY"}})"), std::string::npos);

  d.Longitude = 0;
  // An altitude alone does not make a location.
  d.Altitude = 20;
  EXPECT_EQ(line(d).find("locations"), std::string::npos);

  // The exponent is written as e-7, without the padding zero that printf would give (e-07).
  d.Latitude = 1e-7f;
  EXPECT_NE(line(d).find(R"("latitude":1.0000000116860974e-7)"), std::string::npos);

  // Session keys without an address are no session.
  d.GetLoRaWANDevice()->NwkSKey = *types::ParseNwkSKey("44024241ED4CE9A68C6A8BC055233FD3");
  d.GetLoRaWANDevice()->DevAddr = types::DevAddr();
  EXPECT_EQ(line(d).find("session"), std::string::npos);
  EXPECT_EQ(line(d).find("dev_addr"), std::string::npos);

  handler::Device bare;  // no LoRaWAN record: all keys count as zero
  // An empty device_id is still written, while the empty application_id, the name and the EUIs are
  // dropped.
  EXPECT_EQ(line(bare), std::string(R"({"ids":{"device_id":"","application_ids":{}},)") + kTail +
                            R"("supports_join":false,)" + kMAC + "}");
}

TEST(ExportTest, FrequencyPlanMustMatchExactly) {
  // No plan, wrong case, a trailing space and an unlisted name: the input is neither trimmed nor
  // folded before the lookup.
  for (const char* plan : {"", "eu_863_870", "EU_863_870 ", "EU_433"}) {
    SCOPED_TRACE(plan);
    Result<v3Device> rec = exportV3Device(otaaDevice(), plan);
    ASSERT_FALSE(rec.ok());
    EXPECT_EQ(rec.error().Text(), "invalid_value");
  }
  ASSERT_EQ(FrequencyPlans().size(), 16u);
  EXPECT_EQ(FrequencyPlans().front(), "AS_920_923_LBT");
  EXPECT_EQ(FrequencyPlans().back(), "US_902_928_FSB_2");
  // Ties the published list to the check in the export: each listed name must be accepted.
  for (const std::string& plan : FrequencyPlans()) EXPECT_TRUE(exportV3Device(otaaDevice(), plan).ok()) << plan;
}

TEST(ExportTest, WritesOneLineOrNothing) {
  std::ostringstream out;
  Result<v3Device> rec = exportV3Device(otaaDevice(), "EU_863_870");
  ASSERT_TRUE(rec.ok());
  ASSERT_FALSE(WriteV3Device(out, *rec));
  EXPECT_EQ(out.str(), line(otaaDevice()) + "\n");

  // JSON has no NaN, so the export succeeds and the failure comes only when the record is written.
  // The stream must then stay empty, without a partial line.
  handler::Device nan = otaaDevice();
  nan.Latitude = std::numeric_limits<float>::quiet_NaN();
  rec = exportV3Device(nan, "EU_863_870");
  ASSERT_TRUE(rec.ok());
  ASSERT_EQ(rec->Locations.size(), 1u);  // NaN counts as a position
  std::ostringstream none;
  errors::Error err = WriteV3Device(none, *rec);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "json: unsupported value: NaN");
  EXPECT_EQ(none.str(), "");
}

// One record reused over devices of every kind gives each the line a fresh
// record gives: nothing of an earlier device is left over.
TEST(ExportTest, AReusedRecordKeepsNothingOfTheDeviceBefore) {
  // Fills the optional members that the other devices leave out, so anything not cleared in the
  // reused record shows up in the next line.
  handler::Device abp = otaaDevice();
  abp.DevID = "abp";
  abp.Description = "roof";
  abp.Attributes = {{"floor", "3"}};
  abp.Longitude = 5.5f;
  auto& l = *abp.GetLoRaWANDevice();
  // Without the AppKey this device exports supports_join as false and has no root keys, the
  // opposite of otaaDevice.
  l.AppKey.reset();
  l.DevAddr = *types::ParseDevAddr("26001A00");
  l.NwkSKey = *types::ParseNwkSKey("44024241ED4CE9A68C6A8BC055233FD3");
  l.AppSKey = *types::ParseAppSKey("9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5");
  l.FCntUp = 9;
  l.DisableFCntCheck = true;
  // The order covers both directions: full to sparse to empty, where leftovers would show, then
  // empty to full again, where a member wrongly kept empty would.
  const handler::Device devices[] = {abp, otaaDevice(), handler::Device(), abp, otaaDevice()};
  v3Device reused;
  for (const handler::Device& d : devices) {
    SCOPED_TRACE(d.DevID);
    ASSERT_FALSE(exportV3Device(d, "EU_863_870", reused));
    std::string text;
    ASSERT_FALSE(AppendV3Device(text, reused));
    EXPECT_EQ(text, line(d) + "\n");
  }
  EXPECT_EQ(exportV3Device(abp, "eu_863_870", reused).Text(), "invalid_value");
}

// The writer of the export commands: lines in large pieces, and a failed
// write reported with its cause.
TEST(ExportTest, WriterWritesEveryLineAndReportsFailedWrites) {
  Result<v3Device> rec = exportV3Device(otaaDevice(), "EU_863_870");
  ASSERT_TRUE(rec.ok());
  const std::string one = line(otaaDevice()) + "\n";

  // The three lines fit in the pipe's buffer, so writing them before anyone reads does not block.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    V3Writer out(fds[1], "the pipe");
    for (int i = 0; i < 3; i++) ASSERT_FALSE(out.Write(*rec));
    ASSERT_FALSE(out.Flush());
    ASSERT_FALSE(out.Flush());  // nothing held: nothing written
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  // The read returns 0 only after the write end is closed, which is why that happens first;
  // otherwise this loop would wait forever.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, one + one + one);

  // A reader that went away, and a full device; the writes past 64 KiB
  // fail before Flush is called.
  void (*before)(int) = ::signal(SIGPIPE, SIG_IGN);
  // With the read end closed, a write raises SIGPIPE, which would kill the test process if it were
  // not ignored; ignored, the write fails with EPIPE instead.
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // On Linux, writes to this device fail with ENOSPC.
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  struct Case {
    int fd;
    std::string error;
  } cases[] = {{fds[1], "write the pipe: Broken pipe"}, {full, "write /dev/full: No space left on device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    V3Writer out(c.fd, c.fd == full ? "/dev/full" : "the pipe");
    errors::Error err;
    // The size bound ends the loop even if no write fails, so the assertion below reports that
    // instead of the test hanging.
    for (size_t written = 0; !err && written <= (64u << 10); written += one.size()) err = out.Write(*rec);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.error);
    ASSERT_FALSE(out.Write(*rec));  // held again, until the next write out
    // The line accepted just above is still held, so this flush has something to write and meets
    // the same error again.
    err = out.Flush();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.error);
  }
  ::close(fds[1]);
  ::close(full);
  ::signal(SIGPIPE, before);
}

// RemoveAppKey returns the old key as hex and stores it under the named attribute, replacing what
// was there. It returns nothing when the device has no key to remove.
TEST(ExportTest, RemoveAppKey) {
  handler::Device d = otaaDevice();
  d.Attributes["appkey"] = "stale";
  std::optional<std::string> old = RemoveAppKey(d, "appkey");
  ASSERT_TRUE(old);
  EXPECT_EQ(*old, "01020304050607080910111213141516");
  EXPECT_EQ(d.Attributes.at("appkey"), *old);
  ASSERT_TRUE(d.GetLoRaWANDevice()->AppKey.has_value());  // present and all zero
  EXPECT_TRUE(d.GetLoRaWANDevice()->AppKey->IsEmpty());
  // The zero key travels as 16 zero bytes.
  std::vector<uint8_t> wire = d.GetLoRaWANDevice()->Marshal();
  // Looks for the key in the encoded record, because a field that was merely cleared would not be
  // sent at all.
  std::vector<uint8_t> zeros(16, 0);
  EXPECT_NE(std::search(wire.begin(), wire.end(), zeros.begin(), zeros.end()), wire.end());

  // Now it has no AppKey: nothing changes and nothing is to be sent.
  handler::Device before = d;
  EXPECT_FALSE(RemoveAppKey(d, "other"));
  EXPECT_EQ(d.Attributes, before.Attributes);

  handler::Device plain = otaaDevice();
  ASSERT_TRUE(RemoveAppKey(plain, ""));
  EXPECT_TRUE(plain.Attributes.empty());

  // Without a LoRaWAN record there is no key to take, and the call must cope with that.
  handler::Device bare;
  EXPECT_FALSE(RemoveAppKey(bare, "appkey"));
}

}  // namespace
}  // namespace vyn::util
