/*
 * Turns a `Call` into HTTP exchanges and the final status into a body or an error.
 * `PerformRequestBody` builds the request, lets the strategy decorate it and sends it through a
 * `Client` that asks `CheckRedirect` before each hop. Redirects therefore have two separate
 * limits: the hops inside one exchange, and the repetitions of the loop here when a 307 is handed
 * back.
 */
#include "accountlib/util/engine.h"

#include "accountlib/util/curl_transport.h"
#include "accountlib/util/http_error.h"
#include "accountlib/util/round_tripper.h"
#include "accountlib/util/url.h"

namespace vyn::accountutil {
namespace {

void SetJSONHeaders(Request& request) {
  request.headers.Set("Accept", "application/json");
  request.headers.Set("Content-Type", "application/json");
}

}  // namespace

Result<Request> NewRequest(const std::string& server, const std::string& method,
                           const std::string& uri, const std::optional<std::string>& body) {
  Request request;
  request.method = method;
  request.url = server + uri;
  // The origin itself is not used; parsing it makes a bad URL fail before anything is sent.
  if (Result<Origin> origin = ParseOrigin(request.url); !origin.ok()) return origin.error();
  request.body = body;
  SetJSONHeaders(request);
  return request;
}

Error CheckRedirect(Request& next, const std::vector<Request>& via) {
  // `via` includes the first request, so its size is the number of the hop about to be made: 5
  // passes, 6 is refused, and at most six requests go out. It is never empty here, which `back`
  // below relies on.
  if (static_cast<int>(via.size()) > MaxRedirects) {
    return errors::New("Maximum number of redirects reached");
  }
  const Request& last = via.back();
  // A token must never follow a redirect to another host, nor from https to
  // http: only the same scheme, host and port get it.
  if (SameOrigin(last.url, next.url) && last.headers.Has("Authorization")) {
    next.headers.Set("Authorization", last.headers.Get("Authorization"));
  } else {
    next.headers.Del("Authorization");
  }
  SetJSONHeaders(next);
  return Error();
}

Result<std::string> PerformRequestBody(const Call& call) {
  std::string uri = call.uri;
  for (int redirects = call.redirects;; redirects--) {
    Result<Request> request = NewRequest(call.server, call.method, uri, call.body);
    if (!request.ok()) return request.error();
    // Each repetition builds a new request, so the authorisation has to be written again.
    if (call.strategy != nullptr) call.strategy->DecorateRequest(*request);

    auto transport = std::make_shared<RoundTripper>(
        call.logger, call.transport ? call.transport : DefaultTransport(), call.headers);
    Client client(transport, CheckRedirect);
    Result<Response> response = client.Do(std::move(*request));
    if (!response.ok()) return response.error();

    const int code = response->status_code;
    // Must come before the check for 400 and above, which would otherwise turn a 410 into an
    // ordinary `HTTPError`.
    if (code == 410) {
      return errors::New("API deprecated by Vynmesh account server, please update your client");
    }
    if (code >= 400) return HTTPErrorFromResponse(*response);
    if (code == 307) {
      // A 307 the client could not follow (it names no usable location) is
      // made again from the start, within the call's budget.
      if (redirects <= 0) return errors::New("Reached maximum number of redirects");
      // With an empty "Location" the next round asks for the bare server URL.
      uri = response->headers.Get("Location");
      continue;
    }
    if (code >= 300 && code <= 399) {
      return errors::New(format::Sprintf("Unexpected %v redirection to %s", code,
                                         response->headers.Get("Location")));
    }
    return std::move(response->body);
  }
}

}  // namespace vyn::accountutil
