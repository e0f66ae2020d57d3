/*
 * Keeps at most one error per table place while a record is read, forgets it when that place is
 * read again, and reports the lowest place left.
 */
#include "utils/json/fields.h"

#include <algorithm>

namespace vyn::json::internal {

void MemberErrors::Keep(int place, errors::Error err) {
  std::erase_if(failed_, [place](const auto& entry) { return entry.first == place; });
  if (err) failed_.emplace_back(place, std::move(err));
}

errors::Error MemberErrors::First() const {
  if (failed_.empty()) return {};
  return std::min_element(failed_.begin(), failed_.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; })
      ->second;
}

}  // namespace vyn::json::internal
