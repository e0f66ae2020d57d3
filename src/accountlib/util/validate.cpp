/*
 * Builds one error text from the names of the fields flagged as zero.
 */
#include "accountlib/util/validate.h"

#include <algorithm>

namespace vyn::accountutil {

errors::Error RequireFields(const std::vector<std::pair<std::string, bool>>& fields) {
  std::vector<std::string> failures;
  for (const auto& [name, zero] : fields) {
    if (zero) failures.push_back(name + ": non zero value required");
  }
  if (failures.empty()) return errors::Error();
  // Sorting makes the text independent of the order in which the caller lists the fields.
  std::sort(failures.begin(), failures.end());
  std::string text;
  for (const auto& f : failures) text += (text.empty() ? "" : ";") + f;
  return errors::New(text);
}

}  // namespace vyn::accountutil
