// A fake account server for tests: a real HTTP server on 127.0.0.1 with a
// free port that records every request and answers from a script per route.
//
//   vyn::testing::AccountServer server;                 // listening now
//   server.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"x"})"));
//   server.On("POST", "/users/restrict-token",
//             {Reply::Error(500, 500, "down"), Reply::JSON(200, R"({"access_token":"s"})")});
//   ... run the code under test against server.URL() ...
//   auto seen = server.Requests();                      // what arrived, in order
//   EXPECT_EQ(seen[0].target, "/api/v2/users/me");
//   EXPECT_EQ(seen[0].Header("Authorization"), "Bearer t");
//
// Routes: a route is a method and a target. A target without "?" matches
// the request's path whatever its query; one with "?" matches the raw target
// exactly (query included). The raw target is compared as sent, so
// percent-encoding is visible ("/api/v2/applications/a%2Fb"). A route's
// replies are used in turn, and the last one repeats. Later `On` calls for
// the same route replace it. A request that matches no route gets 404 with
// {"code":404,"error":"no route for <METHOD> <target>"}.
//
// `Reply` covers JSON answers, error bodies, redirects (with or without
// "Location"), "Warning" headers and bodies that are not JSON; a `Handler`
// computes a reply from the request (e.g. to check a form or echo a value).
//
// The server runs on its own threads; all methods are thread-safe. It stops
// when the object is destroyed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vyn::testing {

// One request as it arrived.
struct RecordedRequest {
  std::string method;
  std::string target;  // raw request target: path and query as sent
  std::string path;    // target without the query, still percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;  // sorted by name
  std::string body;

  // The first value of a header (name in any case); empty when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // The value of one field of an application/x-www-form-urlencoded body.
  std::string FormValue(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;

  // A JSON answer; `body` is sent exactly as given.
  static Reply JSON(int status, std::string body);
  // An error answer with the server's body {"code":code,"error":message}.
  static Reply Error(int status, int code, const std::string& message);
  // A body that is not JSON, sent as text/plain.
  static Reply Text(int status, std::string body);
  // A redirect; an empty location sends no "Location" header at all.
  static Reply Redirect(int status, std::string location);
  // Adds a header line to the reply (e.g. "Warning").
  Reply With(std::string name, std::string value) &&;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class AccountServer {
 public:
  // Starts listening on 127.0.0.1 with a port chosen by the system; aborts
  // the test program when that is impossible.
  AccountServer();
  ~AccountServer();
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  // "http://127.0.0.1:<port>", without trailing slash: the base URL to hand
  // to the code under test (the account server's `auth-server`).
  std::string URL() const;
  int Port() const;

  // Scripts a route with one reply, a sequence of replies or a handler.
  void On(const std::string& method, const std::string& target, Reply reply);
  void On(const std::string& method, const std::string& target, std::vector<Reply> replies);
  void On(const std::string& method, const std::string& target, Handler handler);
  // Removes every route.
  void ClearRoutes();

  // Every request received so far, oldest first.
  std::vector<RecordedRequest> Requests() const;
  // The requests of one method and target (matched like routes).
  std::vector<RecordedRequest> RequestsTo(const std::string& method,
                                          const std::string& target) const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vyn::testing
