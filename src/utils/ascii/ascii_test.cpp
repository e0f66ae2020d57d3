/*
 * Checks the case conversion over all 256 byte values and the case-blind comparison on a table of
 * pairs.
 */
#include "utils/ascii/ascii.h"

#include <gtest/gtest.h>

namespace vyn::ascii {
namespace {

TEST(ASCII, OnlyTheLettersAToZChangeCase) {
  // "@", "[", "`" and "{" border on A, Z, a and z in ASCII, so a range that is one too wide shows
  // up here.
  EXPECT_EQ(ToLower("Gateway-ID_09.@[`{"), "gateway-id_09.@[`{");
  // Bytes of UTF-8 text and the neighbours of the letters stay as they are.
  EXPECT_EQ(ToLower("\xC3\x84PFEL"), "\xC3\x84pfel");
  // Counts in int, since a char could not reach 256 and end the loop.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const char ch = static_cast<char>(c);
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(ToLower(ch), upper ? static_cast<char>(c + 32) : ch);
    EXPECT_EQ(ToUpper(ch), lower ? static_cast<char>(c - 32) : ch);
  }
}

TEST(ASCII, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // "[" and "{" lie 32 apart just like "A" and "a", as do the last bytes of the UTF-8 pair, yet
  // neither pair may count as equal.
  for (const Case& c : std::initializer_list<Case>{{"AUTH-SERVER", "auth-server", true},
                                                   {"gitCommit", "GITCOMMIT", true},
                                                   {"", "", true},
                                                   {"app-id", "app-id ", false},
                                                   {"app-id", "app_id", false},
                                                   {"[", "{", false},
                                                   {"\xC3\x84", "\xC3\xA4", false}}) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace vyn::ascii
