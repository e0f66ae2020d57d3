// One HTTPS GET, the only request the release-store client makes.
//
// Only https is spoken, also on redirects, and the server's certificate is
// always verified: against the system's certificate store, or against the
// certificates of `ca_file` when that is given (a private release store, and
// the tests' own server). There is no switch to turn verification off.
#pragma once

#include <string>

#include "utils/errors/result.h"

namespace vyn::version {

struct Response {
  long status = 0;
  std::string body;
};

// Fetches `url` and returns the status and the whole body, whatever the
// status. Fails with "Get \"<url>\": <reason>" when no answer arrives (no
// connection, a refused certificate, a broken transfer, a URL that is not
// https).
Result<Response> HTTPGet(const std::string& url, const std::string& ca_file);

}  // namespace vyn::version
