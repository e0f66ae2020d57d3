// Console input: the answers a command asks for on standard input.
//
// Every reader goes through one process-wide buffered reader (`Stdin()`), so
// text typed ahead for a later prompt is not lost between prompts. Prompts
// go to standard output without a line end.
//
//   Result<uint8_t> port = ReadPort();        // "Port: " then one line
//   Result<std::vector<uint8_t>> p = ReadPayload();   // "Payload: " hex
#pragma once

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

// One line up to and including the next line feed, returned without its
// trailing line feed (a carriage return before it stays). The end of input
// before a line feed, even after some characters, fails with "EOF".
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
