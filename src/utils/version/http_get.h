// One HTTPS GET, the only request the release-store client makes.
//
// Only https is spoken, also on redirects, and the server's certificate is
// always verified: against the system's certificate store, or against the
// certificates of `ca_file` when that is given (a private release store, and
// the tests' own server). There is no switch to turn verification off.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "utils/errors/result.h"

namespace vyn::version {

struct Response {
  long status = 0;
  std::string body;
};

// How long a request may wait, and how much it may take in. The waits are
// those of the account client: a release store that accepts and then says
// nothing ends the request instead of hanging the run.
struct GetOptions {
  // The certificates to trust instead of the system's; empty for the system's.
  std::string ca_file;
  // Longest wait for a connection, TLS set-up included.
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // A transfer that moves less than one byte per second for this long is
  // given up ("Operation too slow").
  std::chrono::seconds stall_limit = std::chrono::seconds(30);
  // The largest body taken in.
  size_t max_body_size = size_t(1) << 20;
};

// Fetches `url` and returns the status and the whole body, whatever the
// status. Fails with "Get \"<url>\": <reason>" when no answer arrives (no
// connection, a refused certificate, a broken, stalled or timed-out
// transfer, a URL that is not https), and with
// "Get \"<url>\": the answer is larger than <max_body_size> bytes" past the cap.
Result<Response> HTTPGet(const std::string& url, const GetOptions& options);

}  // namespace vyn::version
