// Console input: the answers a command asks for on standard input.
//
// Every reader goes through one process-wide buffered reader (`Stdin()`), so
// text typed ahead for a later prompt is not lost between prompts. Prompts
// go to standard output without a line end.
//
//   Result<uint8_t> port = ReadPort();        // "Port: " then one line
//   Result<std::vector<uint8_t>> p = ReadPayload();   // "Payload: " hex
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/errors/result.h"

namespace vyn::util {

// The shared reader over standard input.
std::istream& Stdin();

// "Invalid payload (Should be hexadecimal)"; compared by identity.
const errors::Error& ErrInvalidPayload();

// The longest console line that is read, 64 KiB: far beyond any answer a
// person types or pastes. Input that goes on without a line end (a pipe
// from /dev/zero) fails with ErrInputTooLong() instead of filling the memory.
inline constexpr size_t kMaxInputLine = size_t(64) << 10;

// "the input line is longer than 65536 bytes"; compared by identity.
const errors::Error& ErrInputTooLong();

// One console line: the bytes up to the next line feed, without it.
struct InputLine {
  std::string text;
  bool finished = false;  // ended by a line feed, not by the end of input
};

// Reads one line up to and including its line feed, or up to the end of
// input (then `finished` is false; `text` is empty when nothing came). Fails
// with ErrInputTooLong() when more than kMaxInputLine bytes come before the
// line feed. Every console answer is read through this or `ScanNumber`.
Result<InputLine> ReadLine(std::istream& in);

// The first blank-delimited word of an answer line, lower-cased ("" when
// there is none): the reading of a yes/no question.
std::string AnswerWord(const std::string& line);

// One decimal integer as a formatted scan reads it: blanks and line ends
// are skipped, then an optional sign and digits are taken; the first other
// character stays unread. No digits, or a number beyond long long, gives 0.
// Fails with ErrInputTooLong() when more than kMaxInputLine characters are
// read for it.
Result<long long> ScanNumber(std::istream& in);

// One line up to and including the next line feed, returned without its
// trailing line feed (a carriage return before it stays). The end of input
// before a line feed, even after some characters, fails with "EOF"; a line
// longer than kMaxInputLine with ErrInputTooLong().
Result<std::string> ReadInput(std::istream& in);

// An unsigned decimal number of at most 8 bits. Too large: "The port number
// is too big (Should be uint8): <parser error>"; other failures the number
// parser's error ("strconv.ParseUint: parsing \"x\": invalid syntax").
Result<uint8_t> ParsePort(const std::string& text);
// True when the error's text ends with "value out of range".
bool IsErrOutOfRange(const errors::Error& err);

// Hexadecimal digits, two per byte: an odd count gives ErrInvalidPayload(),
// a non-hexadecimal character the hexadecimal parser's error.
Result<std::vector<uint8_t>> ParsePayload(const std::string& text);

// Prompts "Port: ", "Fields: " and "Payload: " and read one line each from
// `Stdin()`. ReadFields decodes one JSON object (else the decoder's error).
Result<uint8_t> ReadPort(std::ostream& out = std::cout);
Result<std::map<std::string, nlohmann::json>> ReadFields(std::ostream& out = std::cout);
Result<std::vector<uint8_t>> ReadPayload(std::ostream& out = std::cout);

}  // namespace vyn::util
