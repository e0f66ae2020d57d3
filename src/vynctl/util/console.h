// Console output and yes/no questions shared by the command handlers.
//
//   PrintKV("AppEUI", eui);              //               AppEUI: 70B3D57EF0000024
//   PrintBool("Public", p, "yes", "no");
//   if (!Confirm("Are you sure?")) ...
//
// Output goes to standard output unless a stream is given (tests).
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "common/format/format.h"

namespace vyn::util {

// Prints "%20s: %s\n" with the key and the value's text: bytes as upper-case
// hexadecimal, anything else in its default text form, control characters
// shown escaped (format::EscapeControlCharacters). A null value (an empty
// optional or pointer) or an empty text prints nothing.
void PrintKV(std::string_view key, const format::Arg& value, std::ostream& out = std::cout);

// PrintKV(key, yes) when value is true, else PrintKV(key, no).
void PrintBool(std::string_view key, bool value, std::string_view yes, std::string_view no,
               std::ostream& out = std::cout);

// Asks `question` followed by a line end and "> ", reads one word (the first
// blank-delimited word of the answer line), lower-cased: "y" and "yes" give
// true; "n", "no", an empty answer and the end of input give false; any other
// word prints "When you make up your mind, please answer yes or no." and asks
// again. An answer longer than any person types (kMaxInputLine of input.h)
// ends the run with the fatal line "Could not read the answer" through the
// process-wide logger.
bool Confirm(std::string_view question, std::istream& in = std::cin, std::ostream& out = std::cout);

}  // namespace vyn::util
