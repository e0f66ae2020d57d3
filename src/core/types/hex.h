// The hexadecimal forms of the identifier and key types, over the one
// printer and scanner of utils/hex.
//
//   ParseHEX("70b3d57ef0000024", 8) -> the 8 bytes 70 B3 D5 7E F0 00 00 24
//   ParseHEX("", 8)                 -> 8 zero bytes
//   HexText({0x26, 0x00})           == "2600"
//
// The parser is a plain scan (no regular expression), so hostile input of any
// length costs linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/errors/result.h"

namespace vyn::types {

// n bytes decoded from `text`, which must be empty (n zero bytes) or exactly
// 2n hexadecimal digits of either case with nothing else around or inside.
// Fails with "Invalid input: <text> is not hex".
Result<std::vector<uint8_t>> ParseHEX(std::string_view text, size_t n);

// Upper-case hexadecimal of `bytes`, two digits a byte, no separators.
std::string HexText(std::span<const uint8_t> bytes);

// The text form of the identifier family: HexText, or the empty text when
// every byte is zero.
std::string IdentifierText(std::span<const uint8_t> bytes);
// The same text written over `out`, in the room it already has.
void AssignIdentifierText(std::string& out, std::span<const uint8_t> bytes);

// The value of one hexadecimal digit, or -1 when `c` is none.
int HexDigit(char c);

}  // namespace vyn::types
