/*
 * Fills one certificate pool from the embedded bundle on the first call; the function-local static
 * makes concurrent first callers wait for that fill.
 */
#include "common/roots/roots.h"

#include <string_view>

namespace vyn::roots {
namespace internal {
extern const std::string_view kMozillaBundle;
}

std::shared_ptr<CertPool> MozillaRootCAs() {
  static const std::shared_ptr<CertPool> pool = [] {
    auto p = std::make_shared<CertPool>();
    p->AppendBundleUnchecked(internal::kMozillaBundle);
    return p;
  }();
  return pool;
}

}  // namespace vyn::roots
