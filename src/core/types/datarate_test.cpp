/*
 * Checks where the parser finds a data rate, which texts it refuses, and what a failed decode
 * leaves in the value. The test of both forms carries one value through successive decodes, so its
 * steps depend on their order.
 */
#include "core/types/datarate.h"
#include "utils/errors/gtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::types {
namespace {

TEST(DataRate, ParseFindsFirstMatch) {
  struct Case {
    std::string text;
    uint32_t sf, bw;
  };
  // In "SF6BW125 SF9BW125" the first candidate has no valid factor, and the search goes on to the
  // second.
  const std::vector<Case> cases = {{"SF7BW125", 7, 125},     {"SF7BW1250", 7, 125},
                                   {"xSF12BW500y", 12, 500}, {"SF10BW250", 10, 250},
                                   {"SF6BW125 SF9BW125", 9, 125}, {"SFSF8BW125", 8, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<DataRate> rate = ParseDataRate(c.text);
    ASSERT_TRUE(rate.ok());
    EXPECT_EQ(rate->SpreadingFactor, c.sf);
    EXPECT_EQ(rate->Bandwidth, c.bw);
  }
}

TEST(DataRate, ParseFailures) {
  // "SF0BW0" is what the zero value prints, so a zero data rate does not survive a round trip
  // through text.
  for (std::string text : {"SF6BW125", "SF7BW100", "", "SF0BW0", "sf7bw125", "SF7 BW125", "SF13BW125"}) {
    SCOPED_TRACE(text);
    Result<DataRate> rate = ParseDataRate(text);
    ASSERT_FALSE(rate.ok());
    EXPECT_EQ(rate.error().Text(), "vyn/core: Invalid DataRate");
  }
}

TEST(DataRate, TextAndBinaryForms) {
  DataRate rate{12, 500};
  EXPECT_EQ(rate.String(), "SF12BW500");
  EXPECT_EQ(rate.Size(), 9u);
  std::string text = "SF12BW500";
  EXPECT_EQ(rate.Bytes(), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(DataRate{}.String(), "SF0BW0");

  DataRate back;
  ASSERT_OK(back.UnmarshalBinary(rate.Bytes()));
  EXPECT_EQ(back, rate);

  // After the same two bad bytes UnmarshalBinary still holds 12 and 500, while Unmarshal has
  // already reset both fields to zero.
  std::vector<uint8_t> bad = {'S', 'F'};
  EXPECT_EQ(back.UnmarshalBinary(bad).Text(), "vyn/core: Invalid DataRate");
  EXPECT_EQ(back, rate);
  EXPECT_EQ(back.Unmarshal(bad).Text(), "vyn/core: Invalid DataRate");
  EXPECT_EQ(back, DataRate{});
  EXPECT_EQ(back.UnmarshalText("SF7BW125x").Text(), "");
  EXPECT_EQ(back, (DataRate{7, 125}));
}

TEST(DataRate, MarshalToCopiesWhatFits) {
  std::array<uint8_t, 4> small{};
  // The result is the full length of "SF7BW125", 8, although only four bytes fit.
  EXPECT_EQ((DataRate{7, 125}).MarshalTo(small), 8u);
  EXPECT_EQ(small, (std::array<uint8_t, 4>{'S', 'F', '7', 'B'}));
}

}  // namespace
}  // namespace vyn::types
