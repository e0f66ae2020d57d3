#include "accountlib/util/client.h"

#include "accountlib/util/url.h"
#include "common/format/format.h"
#include "utils/ascii/ascii.h"

namespace vyn::accountutil {
namespace {

Error ExchangeError(const Request& request, const Error& cause) {
  return errors::New(format::Sprintf("%s %q: %s", MethodName(request.method), request.url, cause.Text()));
}

bool IsRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

}  // namespace

std::string MethodName(const std::string& method) {
  if (method.empty()) return method;
  return method.substr(0, 1) + ascii::ToLower(std::string_view(method).substr(1));
}

Error DefaultRedirectPolicy(Request&, const std::vector<Request>& via) {
  if (via.size() >= 10) return errors::New("stopped after 10 redirects");
  return Error();
}

Client::Client(std::shared_ptr<Transport> transport, RedirectPolicy policy)
    : transport_(std::move(transport)), policy_(std::move(policy)) {}

Result<Response> Client::Do(Request request) const {
  std::vector<Request> via;
  for (;;) {
    Result<Response> response = transport_->RoundTrip(request);
    if (!response.ok()) return ExchangeError(request, response.error());
    const std::string location = response->headers.Get("Location");
    if (!IsRedirect(response->status_code) || location.empty()) return response;

    Result<std::string> target = ResolveReference(request.url, location);
    if (!target.ok()) return ExchangeError(request, target.error());
    Request next = request;
    next.url = *target;
    const int code = response->status_code;
    if (code == 301 || code == 302 || code == 303) {
      const bool to_get = code == 303 ? request.method != "GET" && request.method != "HEAD"
                                      : request.method == "POST";
      if (to_get) next.method = "GET";
      next.body.reset();
    }
    if (!SameOrigin(request.url, next.url)) next.headers.Del("Authorization");
    via.push_back(std::move(request));
    if (Error err = policy_(next, via)) return ExchangeError(next, err);
    request = std::move(next);
  }
}

}  // namespace vyn::accountutil
