/*
 * Decides by hand-written matching whether a plain scalar is something other than text. The whole
 * text is first looked up in a word list and compared with the NaN spellings; then one leading
 * sign is taken off and the rest is tried as integer, float and infinity. The matchers keep no
 * state and only move forward through the text.
 */
#include "vynctl/util/plain_scalar.h"

#include <algorithm>
#include <array>

namespace vyn::util {
namespace {

// Only these exact spellings count, so "nULL" is a text. The empty string is in the list because
// an empty plain scalar is null.
constexpr std::array<std::string_view, 27> kWords = {
    "",     "~",     "null",  "Null", "NULL", "true", "True", "TRUE", "false",
    "False", "FALSE", "yes",  "Yes",  "YES",  "no",   "No",   "NO",   "on",
    "On",   "ON",    "off",   "Off",  "OFF",  "y",    "Y",    "n",    "N"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsBinaryDigit(char c) { return c == '0' || c == '1'; }

// True when `s` is not empty and every character is a digit of `digit` or "_".
template <class Digit>
bool AllDigitsOf(std::string_view s, Digit digit) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == '_' || digit(c); });
}

std::string_view WithoutSign(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return s;
}

// 0 | [1-9][0-9_]* | 0x[0-9a-fA-F_]+ | 0o?[0-7_]+ | 0b[01_]+
bool IsInteger(std::string_view s) {
  if (s == "0") return true;
  if (s.empty()) return false;
  // A lone digit is let through separately, since AllDigitsOf refuses the empty rest.
  if (s[0] != '0') return IsDigit(s[0]) && (s.size() == 1 || AllDigitsOf(s.substr(1), IsDigit));
  // At least one character follows the "0" here, because "" and "0" have already returned; that
  // makes rest[0] valid.
  std::string_view rest = s.substr(1);
  if (rest[0] == 'x') return AllDigitsOf(rest.substr(1), IsHexDigit);
  if (rest[0] == 'b') return AllDigitsOf(rest.substr(1), IsBinaryDigit);
  if (rest[0] == 'o') return AllDigitsOf(rest.substr(1), IsOctalDigit);
  // "017" matches here. "018" does not, but IsFloat still accepts it as plain digits.
  return AllDigitsOf(rest, IsOctalDigit);
}

// (\.[0-9]+ | [0-9][0-9_]*(\.[0-9_]*)?) ([eE][-+]?[0-9]+)?
bool IsFloat(std::string_view s) {
  size_t i = 0;
  auto skip = [&](auto accept) {
    while (i < s.size() && accept(s[i])) ++i;
  };
  auto digit_or_separator = [](char c) { return IsDigit(c) || c == '_'; };
  if (i < s.size() && s[i] == '.') {
    const size_t start = ++i;
    skip(IsDigit);
    // A leading dot needs a digit directly after it, so "." and ".e1" are texts.
    if (i == start) return false;
  } else if (i < s.size() && IsDigit(s[i])) {
    ++i;
    skip(digit_or_separator);
    if (i < s.size() && s[i] == '.') {
      ++i;
      skip(digit_or_separator);
    }
  } else {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Taken after the optional sign, so that "1e" and "1e+" both fail for want of a digit.
    const size_t start = i;
    skip(IsDigit);
    if (i == start) return false;
  }
  // Leftover characters make it a text: "0.0.1" stops at the second dot, with i at 3 of 5.
  return i == s.size();
}

bool IsInfinity(std::string_view s) { return s == ".inf" || s == ".Inf" || s == ".INF"; }
bool IsNaN(std::string_view s) { return s == ".nan" || s == ".NaN" || s == ".NAN"; }

}  // namespace

bool PlainIsOther(std::string_view text) {
  if (std::find(kWords.begin(), kWords.end(), text) != kWords.end()) return true;
  // Tested before the sign is removed, because NaN takes none: "-.nan" is a text while "-.inf" is
  // not.
  if (IsNaN(text)) return true;
  const std::string_view number = WithoutSign(text);
  return IsInteger(number) || IsFloat(number) || IsInfinity(number);
}

}  // namespace vyn::util
