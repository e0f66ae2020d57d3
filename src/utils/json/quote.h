// JSON string literals as the network's servers write them: the characters
// <, > and & as \u003c, \u003e and \u0026 (so that a text can sit inside
// HTML), U+2028 and U+2029 escaped (they end a JavaScript line), other
// control characters as \u00XX, and each byte that does not start valid
// UTF-8 replaced by U+FFFD.
//
//   json::Quote("a<b")      == R"("a\u003cb")"
//   json::Quote("bad \xff") == R"("bad \ufffd")"
#pragma once

#include <string>
#include <string_view>

namespace vyn::json {

// How backspace and form feed are written: the account server's documents
// spell them \u0008 and \u000c, the application records \b and \f.
enum class ControlEscapes { kUnicode, kShort };

// `s` as a JSON string literal, quotes included.
std::string Quote(std::string_view s, ControlEscapes controls = ControlEscapes::kUnicode);
// The same, appended to `out`.
void AppendQuoted(std::string& out, std::string_view s, ControlEscapes controls);

}  // namespace vyn::json
