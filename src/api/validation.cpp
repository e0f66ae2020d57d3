/*
 * Reads an ID once from left to right, counting letters and digits but not separators, and turns a
 * refusal into an invalid-argument error that names the argument. The two internal helpers build
 * the errors for the templates in the header.
 */
#include "api/validation.h"

namespace vyn::api {
namespace {

bool IsIDCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

constexpr size_t kMaxIDCharacters = 36;

}  // namespace

bool ValidID(std::string_view id) {
  if (id.empty() || !IsIDCharacter(id[0])) return false;
  size_t characters = 1;
  for (size_t i = 1; i < id.size(); i++) {
    if (id[i] == '-' || id[i] == '_') {
      // A separator must be followed by a letter or digit.
      if (++i == id.size()) return false;
    }
    // The scan stops at the 37th letter or digit, so a very long ID is not read to its end.
    if (!IsIDCharacter(id[i]) || ++characters > kMaxIDCharacters) return false;
  }
  // "0" leaves the loop with a count of 1 and is refused.
  return characters >= 2;
}

errors::Error NotEmptyAndValidID(std::string_view id, std::string_view argument) {
  if (id.empty()) return errors::NewErrInvalidArgument(std::string(argument), "can not be empty");
  if (!ValidID(id)) {
    return errors::NewErrInvalidArgument(
        std::string(argument),
        "has wrong format. IDs can contain lowercase letters, numbers, dashes and underscores and "
        "should have a maximum length of 36");
  }
  return {};
}

namespace internal {

errors::Error Empty(std::string_view argument) {
  return errors::NewErrInvalidArgument(std::string(argument), "can not be empty");
}

// NotNilAndValid calls this for passing values too, so it relies on Wrap leaving "no error" as it
// is.
errors::Error Invalid(const errors::Error& err, std::string_view argument) {
  return errors::Wrap(err, "Invalid " + std::string(argument));
}

}  // namespace internal
}  // namespace vyn::api
