/*
 * Narrows the shared RFC 3339 parser to the forms accepted for version dates and maps its errors
 * to an empty optional.
 */
#include "utils/version/timestamp.h"

#include "utils/time/rfc3339.h"

namespace vyn::version {

std::optional<time::Instant> ParseRFC3339(std::string_view text) {
  time::RFC3339Syntax syntax;
  syntax.drop_long_fractions = true;
  syntax.year_zero = false;
  Result<time::Instant> t = time::ParseRFC3339(text, syntax);
  if (!t.ok()) return std::nullopt;
  return *t;
}

}  // namespace vyn::version
