/*
 * Feeds short info texts to ParseInfo and compares the resulting fields. The cases fix how a line
 * is split and trimmed, which of several lines counts and what an unusable line leaves behind.
 */
#include "utils/version/info.h"

#include <gtest/gtest.h>

namespace vyn::version {
namespace {

constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

TEST(ParseInfo, FillsTheFieldsFromTheirLines) {
  // The joined string is a temporary that is gone after this statement; the checks below work
  // because Info owns its strings.
  Info info = ParseInfo(std::string("version 2.1.0\ncommit ") + kCommit +
                        "\ndate 2026-12-21T21:22:41Z\n");
  EXPECT_EQ(info.Version, "2.1.0");
  EXPECT_EQ(info.Commit, kCommit);
  EXPECT_EQ(info.Date, *ParseRFC3339("2026-12-21T21:22:41Z"));
  EXPECT_EQ(info.Sha256, "");
}

TEST(ParseInfo, KeepsValuesAsTheyStand) {
  struct Case {
    const char* name;
    const char* text;
    std::string version, commit;
    // Tells only whether a date was set, not which. In the CR LF row the value keeps its "\r",
    // which the RFC 3339 parser does not accept, so the date stays zero.
    bool has_date;
  } cases[] = {
      {"two blanks keep a leading blank", "commit  abc\n", "", " abc", false},
      {"CR LF keeps the carriage return", "version 2.1.0\r\ncommit abc\r\ndate 2026-12-21T21:22:41Z\r\n",
       "2.1.0\r", "abc\r", false},
      {"a line without a blank is skipped", "commitabc\nversion\n", "", "", false},
      {"a date that is not RFC 3339 stays zero", "date yesterday\n", "", "", false},
      {"the key is trimmed", "\tversion 1.0\n", "1.0", "", false},
      {"a later line wins", "commit a\ncommit b\n", "", "b", false},
      {"an unreadable later date keeps the earlier", "date 2026-12-21T21:22:41Z\ndate never\n", "",
       "", true},
      {"no final line feed", "commit abc", "", "abc", false},
      {"unknown keys are skipped", "channel stable\nversion 3\n", "3", "", false},
      {"empty text", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Info info = ParseInfo(c.text);
    EXPECT_EQ(info.Version, c.version);
    EXPECT_EQ(info.Commit, c.commit);
    EXPECT_EQ(!info.Date.IsZero(), c.has_date);
  }
}

TEST(ParseInfo, ReadsTheChecksumTrimmed) {
  // The split at the first blank leaves " ABCDEF\r"; both ends are then trimmed, while the letters
  // keep their case.
  EXPECT_EQ(ParseInfo("sha256  ABCDEF\r\n").Sha256, "ABCDEF");
  EXPECT_EQ(ParseInfo("version 1\n").Sha256, "");
}

}  // namespace
}  // namespace vyn::version
