/*
 * Sends a copy of each request through an inner transport with the configured headers added, and
 * logs a warning header found on the response.
 */
#include "accountlib/util/round_tripper.h"

#include "utils/ascii/ascii.h"

namespace vyn::accountutil {

RoundTripper::RoundTripper(log::Logger logger, std::shared_ptr<Transport> transport,
                           std::map<std::string, std::string> headers)
    : logger_(std::move(logger)), transport_(std::move(transport)), headers_(std::move(headers)) {}

void RoundTripper::AddHeaders(Request& request) const {
  for (const auto& [name, value] : headers_) {
    if (ascii::EqualIgnoringCase(name, "authorization")) continue;
    request.headers.Set(name, value);
  }
}

Result<Response> RoundTripper::RoundTrip(const Request& original) {
  Request request = original;
  AddHeaders(request);
  Result<Response> response = transport_->RoundTrip(request);
  if (!response.ok()) return response;
  const std::string warning = response->headers.Get("Warning");
  // Eight characters keep substr(7) in range and size() - 8 from wrapping around: `199 - "old"`
  // has eleven, giving code 199 and the three-character message old.
  if (warning.size() >= 8 && logger_) {
    logger_
        ->WithFields({{"code", warning.substr(0, 3)},
                      {"message", warning.substr(7, warning.size() - 8)}})
        ->Warn("Got server warning. Make sure the client is up to date.");
  }
  return response;
}

}  // namespace vyn::accountutil
