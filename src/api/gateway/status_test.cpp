// The gateway status report: goldens, the float rules of its metrics,
// merging of repeated nested records, decoding errors and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "api/gateway/gateway.h"
#include "codec/prototest/differential.h"
#include "utils/errors/gtest.h"

namespace vyn::gateway {
namespace {

using prototest::Hex;
using prototest::ToHex;

// Pins the exact bytes and reads them back. The last tag, 9A 03, is 410 = 51 * 8 + 2, so field 51
// holds a nested record of 5 bytes: 0D for field 1 as a 32-bit float, then 1.5f (0x3FC00000) with
// its low byte first. The empty second IP still goes out as 5A 00, because dropping a list element
// would change the list's length.
TEST(Status, Goldens) {
  Status s;
  s.Timestamp = 1;
  s.GatewayTrusted = true;
  s.IP = {"a", ""};
  s.OS.emplace().Load_1 = 1.5f;
  EXPECT_EQ(ToHex(s.Marshal()), ToHex(Hex("08 01 18 01 5A 01 61 5A 00 9A 03 05 0D 00 00 C0 3F")));
  Status back;
  ASSERT_OK(back.Unmarshal(s.Marshal()));
  EXPECT_TRUE(back.Equal(s));
  EXPECT_EQ(back.IP, (std::vector<std::string>{"a", ""}));

  // A present but empty nested record is written with length 0, so a reader can tell it from an
  // absent one, which takes no bytes.
  Status os_only;
  os_only.OS.emplace();
  EXPECT_EQ(ToHex(os_only.Marshal()), "9A0300");
  EXPECT_EQ(Status().Size(), 0u);
}

// The fields are set in a different order from their numbers, so the expected bytes show that the
// order of setting has no effect. Numbers from 16 up need a two-byte tag: bridge is 16 * 8 + 2 =
// 130, written 82 01.
TEST(Status, FieldOrderOnTheWire) {
  Status s;
  s.Messages = {"m"};
  s.Location.emplace().Latitude = 1;
  s.LPPS = 1;
  s.RTT = 2;
  s.HAL = "h";
  s.Router = "r";
  s.Bridge = "b";
  // Ascending numbers: bridge 16, router 17, hal 20, location 21, rtt 31,
  // l_pps 48, messages 52.
  EXPECT_EQ(ToHex(s.Marshal()),
            ToHex(Hex("82 01 01 62 8A 01 01 72 A2 01 01 68 AA 01 05 15 00 00 80 3F F8 01 02 80 03 01 A2 03 01 6D")));
}

TEST(Status, MetricFloats) {
  Status_OSMetrics m;
  // Negative zero compares equal to zero, so it counts as unset and is not written.
  m.Temperature = -0.0f;
  EXPECT_EQ(m.Size(), 0u);
  // NaN differs from zero, so it is written: the two-byte tag FD 01 (31 * 8 + 5 = 253) and four
  // bytes of float, 6 in all.
  m.Temperature = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint8_t> b = m.Marshal();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0], 0xFD);
  EXPECT_EQ(b[1], 0x01);
  float back;
  std::memcpy(&back, b.data() + 2, 4);
  EXPECT_TRUE(std::isnan(back));
  // NaN is unequal to itself, so a record holding one does not equal even itself, and the same
  // carries up to the Status around it.
  EXPECT_FALSE(m.Equal(m));
  Status s;
  s.OS = m;
  EXPECT_FALSE(s.Equal(s));

  Status_OSMetrics all;
  all.Load_1 = all.Load_5 = all.Load_15 = all.CPUPercentage = all.MemoryPercentage = all.Temperature = 1;
  // Four metrics have a one-byte tag and take 1 + 4 bytes; two have a number above 15 and take 2 +
  // 4, which gives 32.
  EXPECT_EQ(all.Size(), 4 * 5u + 2 * 6u);
  Status_OSMetrics zero, negative_zero;
  negative_zero.Load_5 = -0.0f;
  EXPECT_TRUE(zero.Equal(negative_zero));
}

TEST(Status, DecodeParticulars) {
  Status s;
  // A negative number is sent as its 64-bit two's complement in groups of 7 bits: nine FF bytes
  // carry 63 ones and the final 01 carries the top bit.
  ASSERT_OK(s.Unmarshal(Hex("10 FF FF FF FF FF FF FF FF FF 01")));
  EXPECT_EQ(s.Time, -1);
  EXPECT_EQ(ToHex(s.Marshal()), "10FFFFFFFFFFFFFFFFFF01");

  // Two os records merge into one.
  Status merged;
  // The first record sets only Load_1 and the second only Load_5. If the second replaced the first
  // instead of merging, Load_1 would read 0.
  ASSERT_OK(merged.Unmarshal(Hex("9A 03 05 0D 00 00 80 3F 9A 03 05 15 00 00 00 40")));
  ASSERT_TRUE(merged.OS);
  EXPECT_EQ(merged.OS->Load_1, 1.0f);
  EXPECT_EQ(merged.OS->Load_5, 2.0f);

  // An rtt above 2^32 - 1 keeps its low 32 bits.
  Status rtt;
  // The varint is 5 + (16 << 28) = 2^32 + 5, which leaves 5 in 32 bits.
  ASSERT_OK(rtt.Unmarshal(Hex("F8 01 85 80 80 80 10")));
  EXPECT_EQ(rtt.RTT, 5u);
}

TEST(Status, DecodeErrors) {
  struct Case {
    // Chooses the decoder: true feeds the bytes straight to Status_OSMetrics, false to Status.
    bool nested;
    std::string hex, text;
  };
  // An error inside a nested record comes out with the inner decoder's own text and no mention of
  // the outer field. In 9A 03 02 08 00 the two inner bytes are field 1 with wire type 0, so the
  // message names Load_1, exactly as when OSMetrics is decoded alone.
  std::vector<Case> cases = {
      {true, "08 00", "proto: wrong wireType = 0 for field Load_1"},
      {true, "F8 01 00", "proto: wrong wireType = 0 for field Temperature"},
      {true, "00", "proto: OSMetrics: illegal tag 0 (wire type 0)"},
      {true, "04", "proto: OSMetrics: wiretype end group for non-group"},
      {false, "00", "proto: Status: illegal tag 0 (wire type 0)"},
      {false, "0C", "proto: Status: wiretype end group for non-group"},
      {false, "5D 00 00 00 00", "proto: wrong wireType = 5 for field IP"},
      {false, "A0 03 00", "proto: wrong wireType = 0 for field Messages"},
      {false, "9A 03 02 08 00", "proto: wrong wireType = 0 for field Load_1"},
      {false, "9A 03 01 04", "proto: OSMetrics: wiretype end group for non-group"},
      {false, "AA 01 02 10 00", "proto: wrong wireType = 0 for field Latitude"},
      {false, "0A 00", "proto: wrong wireType = 2 for field Timestamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    errors::Error err;
    if (c.nested) {
      Status_OSMetrics m;
      err = m.Unmarshal(Hex(c.hex));
    } else {
      Status s;
      err = s.Unmarshal(Hex(c.hex));
    }
    // A case that decodes without error ends the whole test here, so the cases after it do not
    // run.
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
  Status_OSMetrics short_float;
  // The tag 0D promises four bytes of float and only two follow.
  EXPECT_EQ(short_float.Unmarshal(Hex("0D 00 00")).Text(), "unexpected EOF");
}

TEST(Status, TextForm) {
  Status s;
  s.IP = {"10.0.0.1", "::1"};
  s.Location.emplace().Source = LocationMetadata_LocationSource::GPS;
  s.OS.emplace().Temperature = 36.6f;
  // Unset fields are printed too, with their zero values. The float appears in its short form,
  // 36.6, and the enum by its name.
  EXPECT_EQ(s.String(),
            "&Status{Timestamp:0,Time:0,GatewayTrusted:false,BootTime:0,IP:[10.0.0.1 ::1],Platform:,"
            "ContactEmail:,Description:,FrequencyPlan:,Bridge:,Router:,FPGA:0,DSP:0,HAL:,"
            "Location:&LocationMetadata{Time:0,Latitude:0,Longitude:0,Altitude:0,Accuracy:0,Source:GPS,},"
            "RTT:0,RxIn:0,RxOk:0,TxIn:0,TxOk:0,LmOk:0,LmSt:0,LmNw:0,LPPS:0,"
            "OS:&Status_OSMetrics{Load_1:0,Load_5:0,Load_15:0,CPUPercentage:0,MemoryPercentage:0,"
            "Temperature:36.6,},Messages:[],}");
  EXPECT_NE(Status().String().find("Location:nil,"), std::string::npos);
  EXPECT_NE(Status().String().find("OS:nil,"), std::string::npos);
}

TEST(Status, ValidateAcceptsEverything) {
  EXPECT_OK(Status().Validate());
  std::mt19937_64 rng(7);
  Status full;
  prototest::Randomize(full, rng);
  // LocationMetadata::Validate refuses a location whose latitude and longitude are both near zero,
  // so this passes only while Status::Validate leaves that check out.
  full.Location.emplace();  // even a zero location
  EXPECT_OK(full.Validate());
}

}  // namespace
}  // namespace vyn::gateway
