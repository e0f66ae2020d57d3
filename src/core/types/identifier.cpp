/*
 * Builds the length error that the FixedBytes types share.
 */
#include "core/types/identifier.h"

namespace vyn::types {

errors::Error LengthError(std::string_view name) {
  return errors::New("vyn/core: Invalid length for " + std::string(name));
}

}  // namespace vyn::types
