/*
 * Runs both escaping functions over tables of input and expected output. The first table covers
 * the form that escapes line breaks too, the second the form that keeps a text's layout; a failing
 * row is identified by its name through SCOPED_TRACE.
 */
#include "common/format/escape.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn::format {
namespace {

TEST(EscapeControlCharacters, EscapesControlsAndKeepsText) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  // Literals such as "\x9b" "2J" are split because a hex escape would otherwise swallow the
  // following digit. The row with a NUL passes its length explicitly, as the string would end at
  // the NUL. Malformed sequences are expected byte by byte, since each failure consumes just one
  // byte.
  const std::vector<Case> cases = {
      {"plain", "Could not find application test", "Could not find application test"},
      {"empty", "", ""},
      {"clear screen", "bad\x1b[2J\x1b[H", "bad\\x1b[2J\\x1b[H"},
      {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"bell, backspace, NUL and DEL", std::string("\a\b\0\x7f", 4), "\\x07\\x08\\x00\\x7f"},
      {"UTF-8 kept", "Grüße, 東京 🚀", "Grüße, 東京 🚀"},
      {"C1 CSI as UTF-8", "x\xc2\x9b" "2J", "x\\u009b2J"},
      {"C1 NEL", "\xc2\x85", "\\u0085"},
      {"first code point past C1 kept", "\xc2\xa0", "\xc2\xa0"},
      {"lone CSI byte", "x\x9b" "2J", "x\\x9b2J"},
      {"cut sequence", "ab\xe6\x9d", "ab\\xe6\\x9d"},
      {"overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"backslash kept", "a\\x1b", "a\\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeControlCharacters(c.in), c.want);
  }
}

TEST(EscapeControlCharactersKeepingLines, KeepsTheLayoutAndEscapesTheRest) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  // A carriage return survives only directly before a line feed; alone it would let later text
  // overwrite the line on a terminal.
  const std::vector<Case> cases = {
      {"source", "function Decoder(bytes, port) {\n\treturn {};\n}", "function Decoder(bytes, port) {\n\treturn {};\n}"},
      {"CR LF line ends", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone carriage return", "fake\rline\r", "fake\\rline\\r"},
      {"escape, title and bell", "a\x1b[2J\x1b]0;pwned\a\n", "a\\x1b[2J\\x1b]0;pwned\\x07\n"},
      {"C1 and bad UTF-8", "\xc2\x9b" "31m \xff Grüße", "\\u009b31m \\xff Grüße"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeControlCharactersKeepingLines(c.in), c.want);
  }
}

}  // namespace
}  // namespace vyn::format
