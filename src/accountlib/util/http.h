// The HTTP exchange as the account client sees it, behind one small
// interface so that the engine, the OAuth flows and the scoped-token
// requests share one transport and tests can look at every exchange.
//
// A `Transport` makes exactly one exchange: it never follows redirects (the
// `Client` of client.h does that under our own rules).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/errors/result.h"

namespace vyn::accountutil {

// Header name in its canonical capitalisation: the first letter and every
// letter after a hyphen upper case, the rest lower case ("content-type" ->
// "Content-Type"). A name with a blank or another character that a header
// name cannot hold is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// An ordered list of header lines; names compare without regard to case.
class Headers {
 public:
  // The first value of `name`, or the empty text.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Replaces every value of `name` by one line (name canonicalised).
  void Set(std::string_view name, std::string value);
  // Adds one more line (name canonicalised).
  void Add(std::string_view name, std::string value);
  void Del(std::string_view name);

  const std::vector<std::pair<std::string, std::string>>& lines() const { return lines_; }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

struct Request {
  std::string method;
  std::string url;
  Headers headers;
  // Absent: the request has no body.
  std::optional<std::string> body;
};

struct Response {
  int status_code = 0;
  // The status as "404 Not Found": the code, a blank and the reason phrase.
  std::string status;
  Headers headers;
  std::string body;
};

// The reason phrase of a status: the status text without its three-digit
// code and the blank after it; empty when the text is shorter than four
// characters.
std::string StatusText(const Response& response);

// The standard reason phrase of a status code ("Not Found"), empty when
// the code has none.
std::string StandardStatusText(int code);

class Transport {
 public:
  virtual ~Transport() = default;
  // One exchange. Fails with the transport's error text (connection,
  // TLS, timeout) and no response.
  virtual Result<Response> RoundTrip(const Request& request) = 0;
};

}  // namespace vyn::accountutil
