/*
 * Finds a right in a key by a linear search for equality.
 */
#include "core/types/access_key.h"

#include <algorithm>

namespace vyn::types {

bool AccessKey::HasRight(const Right& right) const {
  return std::find(Rights.begin(), Rights.end(), right) != Rights.end();
}

}  // namespace vyn::types
