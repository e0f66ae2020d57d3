// The transport wrapper of every account request: it adds the configured
// extra headers (never an authorisation header, which belongs to the
// authentication strategy) and reports the server's "Warning" header, which
// the account server uses to tell old clients to update.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "accountlib/util/http.h"
#include "common/log/log.h"

namespace vyn::accountutil {

class RoundTripper : public Transport {
 public:
  // `logger` and `headers` may be empty.
  RoundTripper(log::Logger logger, std::shared_ptr<Transport> transport,
               std::map<std::string, std::string> headers);

  // Adds the headers, sends through the inner transport (its error is
  // returned unchanged) and logs a "Warning" of at least 8 characters at Warn
  // level as "Got server warning. Make sure the client is up to date." with
  // the fields "code" (its first three characters) and "message" (from the
  // eighth character up to, not including, the last one).
  Result<Response> RoundTrip(const Request& request) override;

  // Sets every extra header on `request` (canonical name, replacing earlier
  // values) except one named "authorization" in any case.
  void AddHeaders(Request& request) const;

 private:
  log::Logger logger_;
  std::shared_ptr<Transport> transport_;
  std::map<std::string, std::string> headers_;
};

}  // namespace vyn::accountutil
