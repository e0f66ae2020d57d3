// URL handling for requests and redirects, over the URL parser of the HTTP
// library, so that what we compare is what the transport will connect to.
#pragma once

#include <string>
#include <string_view>

#include "utils/errors/result.h"

namespace vyn::accountutil {

// Scheme (lower case), host and port of a URL; the port is the scheme's
// default when the URL names none.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// Checks that `url` is an absolute http or https URL and returns its origin.
// Fails with "parse \"<url>\": <reason>" or "unsupported protocol scheme
// \"<scheme>\"".
Result<Origin> ParseOrigin(std::string_view url);

// `reference` (absolute, or relative such as "/x" or "y?z") resolved
// against `base`. Fails like `ParseOrigin` when the result is not a
// usable http or https URL.
Result<std::string> ResolveReference(std::string_view base, std::string_view reference);

// True when both URLs parse and have the same scheme, host and port.
bool SameOrigin(std::string_view a, std::string_view b);

// One path segment with percent-encoding: letters, digits and - . _ ~ stay,
// everything else becomes %XX (upper-case hex); a segment made only of dots
// has its dots encoded too, so that no argument can change a path's
// structure.
std::string EscapePathSegment(std::string_view segment);

// Form encoding of one query value or key: as above, but a blank becomes "+".
std::string QueryEscape(std::string_view value);

}  // namespace vyn::accountutil
