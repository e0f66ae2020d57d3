// The account request engine: one request to the account server, from the
// body check to the decoded answer. Every operation of the account client
// and the gateway-key exchange go through it.
//
//   Call call{logger, server, strategy, "GET", "/api/v2/users/me"};
//   Profile profile;
//   Error err = PerformRequest(call, &profile);
//
// Steps: the body (already checked and written by `EncodeBody`), the request
// with "Accept" and "Content-Type" "application/json", the strategy's
// authorisation, the extra headers and warning log of `RoundTripper`,
// redirects under `CheckRedirect` (at most `MaxRedirects`), then the status:
// 410 is the deprecation error, 400 and above an `HTTPError`, a 307 that was
// not followed is repeated up to `redirects` times, other 3xx are errors.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accountlib/util/client.h"
#include "accountlib/util/http.h"
#include "accountlib/util/fields.h"
#include "accountlib/util/validate.h"
#include "common/log/log.h"
#include "utils/errors/result.h"

namespace vyn::accountutil {

// Redirects that one exchange follows, and repetitions after a 307 answer
// that reaches the engine.
inline constexpr int MaxRedirects = 5;

// Writes the authorisation of a request; the authentication strategies
// implement it.
class RequestDecorator {
 public:
  virtual ~RequestDecorator() = default;
  virtual void DecorateRequest(Request& request) const = 0;
};

// One call of the engine.
struct Call {
  log::Logger logger;  // receives the server's warnings; may be empty
  std::string server;  // base URL, no trailing slash
  const RequestDecorator* strategy = nullptr;  // null: no authorisation
  std::string method;
  std::string uri;  // appended to `server` as it is
  std::map<std::string, std::string> headers;  // extra headers
  std::optional<std::string> body;  // JSON text from EncodeBody
  int redirects = MaxRedirects;
  // The transport under the RoundTripper; null: the process-wide one.
  std::shared_ptr<Transport> transport;
};

// The request for `server` + `uri` with the JSON headers. Fails with the
// URL parser's error when the URL is not a usable http(s) URL.
Result<Request> NewRequest(const std::string& server, const std::string& method,
                           const std::string& uri, const std::optional<std::string>& body);

// The redirect policy of the engine: refuses the hop after `MaxRedirects`
// ("Maximum number of redirects reached"), carries the previous request's
// "Authorization" to the new one only when scheme, host and port stay the
// same (and removes it otherwise), and sets the JSON headers again.
Error CheckRedirect(Request& next, const std::vector<Request>& via);

// Sends the call and returns the body of a successful answer (below 300).
Result<std::string> PerformRequestBody(const Call& call);

// `PerformRequestBody`, then the body decoded into `result` when given.
template <class T>
Error PerformRequest(const Call& call, T* result) {
  Result<std::string> body = PerformRequestBody(call);
  if (!body.ok()) return body.error();
  if (result == nullptr) return Error();
  return DecodeText(*body, *result);
}
inline Error PerformRequest(const Call& call) { return PerformRequest<int64_t>(call, nullptr); }

// Checks `body` and writes it as JSON (record keys in order, one line feed
// after the value). Fails with "Got an illegal request body: %s" when a
// required field is empty.
template <class T>
Result<std::string> EncodeBody(const T& body) {
  if (Error err = ValidateValue(body)) {
    return errors::New(format::Sprintf("Got an illegal request body: %s", err.Text()));
  }
  json::Writer w;
  WriteJSON(w, body);
  return w.Finish();
}

}  // namespace vyn::accountutil
