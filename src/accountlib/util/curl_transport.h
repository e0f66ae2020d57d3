// The HTTP transport over libcurl, the tool's one HTTP client: one exchange
// per call, with a connect timeout and a stall limit so that a dead or
// silent server gives a clear error instead of a hang, and a cap on the
// answer. The account client shares one transport (`DefaultTransport`) that
// keeps its connections open for reuse and never follows redirects itself
// (the `Client` of client.h does); the release store makes its own, that
// speaks https only, trusts its own certificates when given and lets
// libcurl follow redirects.
//
// Server certificates are always verified; there is no switch to turn that
// off.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "accountlib/util/http.h"

namespace vyn::accountutil {

struct TransportOptions {
  // Longest wait for a connection (including TLS set-up).
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // A transfer that moves less than one byte per second for this long is
  // given up ("Operation too slow").
  std::chrono::seconds stall_limit = std::chrono::seconds(30);
  // The largest answer body taken in, far above any real answer; a larger
  // one ends the exchange with "the answer is larger than <n> bytes".
  size_t max_body_size = size_t(64) << 20;
  // The schemes spoken, also on redirects ("http,https" or "https").
  std::string protocols = "http,https";
  // A PEM file of the certificates to trust instead of the system's; empty
  // for the system's.
  std::string ca_file;
  // Redirects that libcurl follows itself, to the schemes of `protocols`
  // only; past that many it fails ("Maximum (10) redirects followed"). 0
  // hands every redirect answer back to the caller.
  long max_redirects = 0;
};

class CurlTransport : public Transport {
 public:
  explicit CurlTransport(TransportOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // Fails with "net/http: invalid header field ..." for a header that holds
  // a line break (nothing is sent), "the answer is larger than <n> bytes"
  // past the cap, or with libcurl's error text.
  Result<Response> RoundTrip(const Request& request) override;

 private:
  TransportOptions options_;
  std::mutex mu_;
  void* handle_ = nullptr;  // CURL*, reused so that connections are kept
};

// The process-wide transport.
std::shared_ptr<Transport> DefaultTransport();

}  // namespace vyn::accountutil
