// The plain-text test that writers take before copying a text as it is,
// against the byte-by-byte rule, with each kind of byte at every place of
// texts of every length around the sizes it reads at once; and the escaped
// characters without quotes against Quote.
#include "utils/json/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn::json {
namespace {

bool NeedsNoEscape(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&'; }

TEST(Quote, PlainTextsAtEveryLengthAndPlace) {
  const unsigned char kinds[] = {'a', '~', 0x7F, ' ', '"', '\\', '<', '>', '&', 0x00, 0x1F, 0x80, 0xC3, 0xFF, '\n'};
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at < std::max<size_t>(length, 1); ++at) {
      for (unsigned char kind : kinds) {
        std::string text(length, 'x');
        if (length > 0) text[at] = static_cast<char>(kind);
        SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << static_cast<int>(kind) << " at " << at);
        const bool plain = length == 0 || NeedsNoEscape(kind);
        EXPECT_EQ(IsPlain(text), plain);
        std::string escaped;
        AppendEscaped(escaped, text, ControlEscapes::kShort);
        const std::string quoted = Quote(text, ControlEscapes::kShort);
        EXPECT_EQ('"' + escaped + '"', quoted);
        if (plain) {
          EXPECT_EQ(escaped, text);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vyn::json
