/*
 * Applies the header's per-character ToLower to whole strings, once to copy them lowered and once
 * to compare them without a copy.
 */
#include "utils/ascii/ascii.h"

namespace vyn::ascii {

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

}  // namespace vyn::ascii
