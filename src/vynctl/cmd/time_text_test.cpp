// The UTC text of points in time as the account commands print them.
#include <gtest/gtest.h>

#include "vynctl/cmd/account_common.h"

namespace vyn::cmd {
namespace {

TEST(TimeText, UTCDatesFromTheOneCivilDateComputation) {
  struct Case {
    time::Instant at;
    const char* want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {time::Instant(), "0001-01-01 00:00:00 +0000 UTC"},
           {time::Instant::FromUnix(0), "1970-01-01 00:00:00 +0000 UTC"},
           {time::Instant::FromUnix(1475747548, 766000000), "2016-10-06 09:52:28.766 +0000 UTC"},
           {time::Instant::FromUnix(951782399, 1), "2000-02-28 23:59:59.000000001 +0000 UTC"},
           {time::Instant::FromUnix(951782400), "2000-02-29 00:00:00 +0000 UTC"},
           {time::Instant::FromUnix(-1), "1969-12-31 23:59:59 +0000 UTC"},
           {time::Instant::FromUnix(253402300799), "9999-12-31 23:59:59 +0000 UTC"},
           {time::Instant::FromUnix(253402300800), "10000-01-01 00:00:00 +0000 UTC"},
       }) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(TimeText(c.at, false), c.want);
  }
  // The zero time stays in UTC even where the local zone is asked for.
  EXPECT_EQ(TimeText(time::Instant(), true), "0001-01-01 00:00:00 +0000 UTC");
}

}  // namespace
}  // namespace vyn::cmd
