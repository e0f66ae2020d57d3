// An HTTP client over a `Transport` that follows redirect answers under our
// own rules instead of the transport library's.
//
// Followed: 301, 302 and 303 (as a GET without body, but a 301 or 302 keeps
// a method other than POST) and 307 and 308 (same method and body), each only
// when the answer names a "Location". Before every hop the client copies the
// previous request's headers to the new one, drops "Authorization" unless
// the new URL has the same scheme, host and port (a token never goes to
// another host, nor from https to http, because a server said so), and then
// asks the redirect policy, which may change the new request or refuse it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accountlib/util/http.h"

namespace vyn::accountutil {

// Decides about one hop: `next` is the request about to be sent, `via` the
// requests already made in this exchange, oldest first. An error refuses the
// hop and fails the exchange with that error.
using RedirectPolicy = std::function<Error(Request& next, const std::vector<Request>& via)>;

// The default policy: at most 10 hops ("stopped after 10 redirects").
Error DefaultRedirectPolicy(Request& next, const std::vector<Request>& via);

class Client {
 public:
  Client(std::shared_ptr<Transport> transport, RedirectPolicy policy = DefaultRedirectPolicy);

  // Sends `request` and follows redirects. Failures of the exchange (a
  // transport error, a redirect the policy refused, a "Location" that does
  // not resolve) come back as "<Method> \"<url>\": <cause>", with the method
  // written as "Get", "Post"...; an answer of any status is a success.
  Result<Response> Do(Request request) const;

 private:
  std::shared_ptr<Transport> transport_;
  RedirectPolicy policy_;
};

// "Get" for "GET": the form in which exchange errors name the method.
std::string MethodName(const std::string& method);

}  // namespace vyn::accountutil
