// Which plain (unquoted) YAML scalars a reader resolves to something other
// than text: null, the booleans, integers (decimal, 0x, 0o, 0 and 0b forms,
// with "_" separators), floats, infinities and NaN. Such a text must be
// quoted when it is written back, and is not a text when it is read.
//
// A linear scan: its cost grows with the length of the text and nothing
// else, whatever the file holds.
#pragma once

#include <string_view>

namespace vyn::util {

// True when the plain scalar `text` does not resolve to a text.
bool PlainIsOther(std::string_view text);

}  // namespace vyn::util
