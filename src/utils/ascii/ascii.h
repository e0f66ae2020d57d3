// Letter case of ASCII text, the one place the tool changes or ignores it:
// setting keys, metadata names, host names, IDs typed in either case. Only
// the letters A to Z change; every other byte (UTF-8 included) stays as it
// is, whatever the locale.
//
//   ascii::ToLower("Gateway-ID")                       == "gateway-id"
//   ascii::EqualIgnoringCase("AUTH-SERVER", "auth-server")
#pragma once

#include <string>
#include <string_view>

namespace vyn::ascii {

constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `text` with A to Z lowered.
std::string ToLower(std::string_view text);

// True when `a` and `b` differ at most in the case of A to Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vyn::ascii
