// Texts from servers and files made safe for a terminal.
//
// An error text, a header or an ID echoed back by a server can hold terminal
// control characters (an escape sequence that clears the screen, moves the
// cursor or fakes a log line). Console output shows them escaped; UTF-8 text
// stays as it is:
//
//   EscapeControlCharacters("Grüße\x1b[2J\n") == "Grüße\\x1b[2J\\n"
#pragma once

#include <string>
#include <string_view>

namespace vyn::format {

// `text` with every control character escaped: line feed, carriage return
// and tab as \n, \r and \t, the other C0 controls and DEL as \xNN, the C1
// controls (U+0080..U+009F) as \u00NN, and each byte that is no part of
// valid UTF-8 as \xNN. Everything else, valid UTF-8 included, is kept.
std::string EscapeControlCharacters(std::string_view text);

// The same for a text printed with its own layout (a payload function's
// source): line feeds, tabs and the carriage return of a CR LF line end are
// kept; every other control is escaped as above.
//
//   EscapeControlCharactersKeepingLines("a\r\n\tb\x1b]0;t\a") == "a\r\n\tb\\x1b]0;t\\x07"
std::string EscapeControlCharactersKeepingLines(std::string_view text);

}  // namespace vyn::format
