/*
 * Checks the warning line's exact text, its default route to standard error and the swapping of
 * sinks. The sink belongs to the whole process, so a test that installs one must put the earlier
 * one back.
 */
#include "lorawan/warning.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lorawan/phy_payload.h"
#include "lorawan/test_helpers.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

TEST(Warning, DefaultLineHasTheLocalDateAndTime) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 3;
  local.tm_min = 4;
  local.tm_sec = 5;
  EXPECT_EQ(StandardErrorLine(local, "warning: x"), "2026/01/02 03:04:05 warning: x\n");
}

TEST(Warning, DefaultSinkWritesOneLineToStandardError) {
  ::testing::internal::CaptureStderr();
  PHYPayload frame;
  // The fifth byte after the header, 01, announces one FOpts byte: the 00 after the two counter
  // bytes, which the codec rejects as a CID.
  ASSERT_OK(frame.UnmarshalBinary(testing::Hex("40 01020304 01 0000 00 00000000")));
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(written, ::testing::MatchesRegex(
                           "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} warning: unmarshal mac-command error "
                           "\\(skipping remaining mac-command bytes\\): lorawan: invalid CID 0\n"));
}

TEST(Warning, SetWarningSinkReturnsThePreviousSink) {
  std::vector<std::string> first;
  WarningSink original = SetWarningSink([&](std::string_view m) { first.emplace_back(m); });
  Warn("one");
  // The installed lambda refers to the local `first`, so it must be out before the test returns.
  WarningSink mine = SetWarningSink(original);
  ASSERT_TRUE(mine);
  mine("two");
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace vyn::lorawan
