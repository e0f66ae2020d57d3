// The byte layouts, info text and device table of the device commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "vynctl/cmd/devices_view.h"

namespace vyn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The parse result is dereferenced unchecked, which holds because the literal is a valid four-byte
// address.
types::DevAddr Addr() { return *types::ParseDevAddr("26001ADA"); }

TEST(FormatBytes, Layouts) {
  // The last two cases reach the fallback to the value's own text: "HEX" is not "hex", since
  // layout names are compared exactly.
  struct Case {
    std::string layout, want;
  } cases[] = {
      {"hex", "26001ADA"},
      {"msb", "{0x26, 0x00, 0x1A, 0xDA} (msb first)"},
      {"lsb", "{0xDA, 0x1A, 0x00, 0x26} (lsb first)"},
      {"HEX", "26001ADA"},
      {"other", "26001ADA"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatBytes(std::optional(Addr()), c.layout), c.want) << c.layout;
}

TEST(FormatBytes, AbsentAndZeroAreNil) {
  for (const char* layout : {"hex", "msb", "lsb", "HEX", "c", ""}) {
    SCOPED_TRACE(layout);
    // An absent value is answered before any bytes are read, while the all-zero one in the next
    // check goes through FormatBytesOf; both have to end in the same text.
    EXPECT_EQ(FormatBytes(std::optional<types::AppSKey>(), layout), "<nil>");
    EXPECT_EQ(FormatBytes(std::optional(types::AppSKey()), layout), "<nil>");
  }
  EXPECT_EQ(FormatBytes(std::optional<types::AppSKey>(), "HEX"), "<nil>");
}

TEST(LastSeen, NeverAndFraction) {
  EXPECT_EQ(LastSeenText(0), "never");
  EXPECT_EQ(LastSeenText(-5), "never");
  const char* old = std::getenv("TZ");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library read the changed TZ, so the expected texts do not depend on the machine's
  // zone.
  tzset();
  // 1488459909.5 seconds after the epoch; the next two cases show that a zero fraction disappears
  // and that a single nanosecond keeps all nine digits.
  EXPECT_EQ(LastSeenText(1488459909500000000), "2017-03-02 13:05:09.5 +0000 UTC");
  EXPECT_EQ(LastSeenText(1488459909000000000), "2017-03-02 13:05:09 +0000 UTC");
  EXPECT_EQ(LastSeenText(1488459909000000001), "2017-03-02 13:05:09.000000001 +0000 UTC");
  // An unset TZ is not the same as an empty one, so it is removed again instead of being set to
  // the empty copy.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// A device with session keys but no AppKey, last-seen time or frame counts, so tests see both
// filled and unset fields. Tests change their own copy.
handler::Device ABPDevice() {
  handler::Device d;
  d.AppID = "test";
  d.DevID = "test";
  auto& lora = d.InitLoRaWANDevice();
  lora.AppEUI = *types::ParseAppEUI("70B3D57EF0000024");
  lora.DevEUI = *types::ParseDevEUI("0001D544B2936FCE");
  lora.DevAddr = Addr();
  lora.AppSKey = *types::ParseAppSKey("9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5");
  lora.NwkSKey = *types::ParseNwkSKey("C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C");
  lora.Uses32BitFCnt = true;
  return d;
}

// Compares the whole text, so the alignment, the blank lines and the absence of the description,
// location and attribute parts are all fixed here.
TEST(DeviceInfo, FullText) {
  EXPECT_EQ(DeviceInfoText(ABPDevice(), "hex"),
            "\n"
            "  Application ID: test\n"
            "       Device ID: test\n"
            "       Last Seen: never\n"
            "\n    LoRaWAN Info:\n\n"
            "     AppEUI: 70B3D57EF0000024\n"
            "     DevEUI: 0001D544B2936FCE\n"
            "    DevAddr: 26001ADA\n"
            "     AppKey: <nil>\n"
            "    AppSKey: 9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5\n"
            "    NwkSKey: C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C\n"
            "     FCntUp: 0\n"
            "   FCntDown: 0\n"
            "    Options: FCntCheckEnabled, 32BitFCnt\n");
}

TEST(DeviceInfo, OptionalParts) {
  handler::Device d = ABPDevice();
  d.GetLoRaWANDevice()->DevEUI = types::DevEUI();
  d.GetLoRaWANDevice()->DisableFCntCheck = true;
  d.GetLoRaWANDevice()->Uses32BitFCnt = false;
  // Only the latitude is set, which is enough to show the location. The float nearest to 52.37,
  // widened to double, prints as 52.369999.
  d.Latitude = 52.37f;
  d.Description = "A sensor";
  d.Attributes = {{"room", "kitchen"}, {"empty", ""}};
  std::string text = DeviceInfoText(d, "msb");
  EXPECT_THAT(text, HasSubstr("     Description: A sensor\n"));
  EXPECT_THAT(text, HasSubstr("        Location: 52.369999,0.000000\n"));
  EXPECT_THAT(text, HasSubstr("     DevEUI: register on join\n"));
  EXPECT_THAT(text, HasSubstr("    DevAddr: {0x26, 0x00, 0x1A, 0xDA} (msb first)\n"));
  EXPECT_THAT(text, HasSubstr("    Options: FCntCheckDisabled, 16BitFCnt\n"));
  EXPECT_THAT(text, HasSubstr("\n Attributes:\n"));
  EXPECT_THAT(text, HasSubstr("                room: kitchen\n"));
  // Searches the whole text for the attribute's key, so even a line with a key and no value would
  // fail.
  EXPECT_THAT(text, Not(HasSubstr("empty")));

  // Without a LoRaWAN record the text stops after the two IDs; there is no last-seen line and no
  // heading.
  handler::Device bare;
  bare.AppID = "a";
  bare.DevID = "d";
  EXPECT_EQ(DeviceInfoText(bare, "hex"), "\n  Application ID: a\n       Device ID: d\n");
}

TEST(DeviceList, Rows) {
  handler::Device joined = ABPDevice();
  // One byte over the limit of 40, so 37 letters and the dots are expected; the 40-byte
  // description of the next device stays whole.
  joined.Description = std::string(41, 'x');
  handler::Device templ = ABPDevice();
  templ.DevID = "tmpl";
  templ.GetLoRaWANDevice()->DevEUI = types::DevEUI();
  // With the address removed, its cell reads "<nil>" and is padded to eight characters, the width
  // of an address.
  templ.GetLoRaWANDevice()->DevAddr.reset();
  templ.Description = std::string(40, 'y');
  handler::Device other;
  other.DevID = "other";
  std::string table = DeviceListTable({joined, templ, other});
  std::vector<std::string> lines;
  // Collects only text that ends in a newline, so the count of four below also proves that the
  // last row is terminated.
  for (size_t start = 0, nl; (nl = table.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(table.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], HasSubstr("DevID"));
  EXPECT_THAT(lines[0], HasSubstr("Description"));
  EXPECT_THAT(lines[1], HasSubstr("70B3D57EF0000024\t0001D544B2936FCE\t26001ADA\t" + std::string(37, 'x') + "..."));
  EXPECT_THAT(lines[2], HasSubstr("register on join\t<nil>   \t" + std::string(40, 'y')));
  EXPECT_THAT(lines[3], HasSubstr("other"));
  // The first newline is also the last character: an empty list still gives exactly one line, the
  // header.
  EXPECT_EQ(DeviceListTable({}).find('\n'), DeviceListTable({}).size() - 1);
}

// The table written in pieces from the kept answer is the table of the
// decoded devices, byte for byte.
TEST(DeviceList, WrittenFromTheKeptAnswerAsFromTheDevices) {
  handler::Device joined = ABPDevice();
  joined.Description = std::string(80, 'x');
  handler::Device control = ABPDevice();
  control.DevID = "with-a-much-longer-id";
  // The newline, tab and escape character would break rows or columns if written raw, and the
  // longer ID widens the first column for the rows before it too.
  control.Description = "line\none\tand \x1b[31mred";
  handler::Device other;
  other.DevID = "other";
  std::vector<handler::Device> devices;
  for (int i = 0; i < 2000; i++) devices.push_back(i % 3 == 0 ? joined : i % 3 == 1 ? control : other);
  // Covers the header alone, a single row, and 2000 rows, whose text exceeds 64 KiB and so is
  // written in more than one piece.
  for (size_t count : {size_t(0), size_t(1), devices.size()}) {
    SCOPED_TRACE(count);
    handler::DeviceList some;
    some.Devices.assign(devices.begin(), devices.begin() + static_cast<long>(count));
    handler::EncodedDevices encoded;
    // Assign returns an error that tests true on failure, so false means the marshalled list was
    // accepted.
    ASSERT_FALSE(encoded.Assign(some.Marshal()));
    std::ostringstream out;
    WriteDeviceListTable(encoded, out);
    EXPECT_EQ(out.str(), DeviceListTable(some.Devices));
  }
}

TEST(DeviceList, LongDescriptionsAreCutBetweenCharacters) {
  struct Case {
    const char* name;
    std::string description;
    std::string shown;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // A description of more than 40 bytes is cut at byte 37 or just before the character that spans
  // it. In the last case 14 three-byte characters make 42 bytes; byte 37 lies inside the
  // thirteenth, which starts at 36, so twelve remain.
  const std::vector<Case> cases = {
      {"ASCII, 41 bytes", std::string(41, 'a'), std::string(37, 'a') + "..."},
      {"ASCII, 40 bytes", std::string(40, 'a'), std::string(40, 'a')},
      {"character across byte 37", std::string(36, 'a') + euro + "bcd", std::string(36, 'a') + "..."},
      {"character ending at byte 37", std::string(34, 'a') + euro + "bcdefg", std::string(34, 'a') + euro + "..."},
      {"character starting at byte 37", std::string(37, 'a') + euro + "b", std::string(37, 'a') + "..."},
      {"only multi-byte characters", euro + euro + euro + euro + euro + euro + euro + euro + euro + euro + euro +
                                         euro + euro + euro,
       euro + euro + euro + euro + euro + euro + euro + euro + euro + euro + euro + euro + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler::Device d = ABPDevice();
    d.Description = c.description;
    std::string table = DeviceListTable({d});
    std::string row = table.substr(table.find('\n') + 1);
    // The description is the last column, so the text after the row's final tab is the whole cell,
    // and the comparison also shows that no padding follows it.
    EXPECT_EQ(row.substr(row.rfind('\t') + 1), c.shown + "\n");
  }
}

}  // namespace
}  // namespace vyn::cmd
