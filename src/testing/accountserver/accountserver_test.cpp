/*
 * Drives the fake account server over real HTTP and then checks what it recorded. One test scripts
 * its routes, sends seven requests through a small helper and compares first the replies, then the
 * recorded list. The order of the sends matters, because the later checks pick requests by index.
 */
#include "testing/accountserver/accountserver.h"

#include <gtest/gtest.h>

#include "accountlib/util/curl_transport.h"

namespace vyn::testing {
namespace {

// A transport failure is recorded as a test failure and yields a default response, so the caller's
// checks go on without touching a missing value.
accountutil::Response Send(const AccountServer& server, const std::string& method,
                           const std::string& target, std::optional<std::string> body = std::nullopt) {
  accountutil::CurlTransport transport;
  accountutil::Request r;
  r.method = method;
  r.url = server.URL() + target;
  r.body = std::move(body);
  r.headers.Set("X-Probe", "1");
  Result<accountutil::Response> response = transport.RoundTrip(r);
  EXPECT_TRUE(response.ok()) << response.error().Text();
  return response.ok() ? *response : accountutil::Response();
}

TEST(AccountServer, ScriptsRoutesAndRecordsRequests) {
  AccountServer server;
  server.On("POST", "/users/token", {Reply::JSON(200, "{\"a\":1}"), Reply::Error(401, 401, "no")});
  server.On("GET", "/list?deleted=1", Reply::Text(200, "deleted"));
  server.On("GET", "/list", Reply::Redirect(302, "").With("Warning", "299 - \"x\""));
  server.On("GET", "/echo", [](const RecordedRequest& r) { return Reply::Text(200, r.Header("x-probe")); });

  EXPECT_EQ(Send(server, "POST", "/users/token", "grant_type=password&username=a+b%26").body, "{\"a\":1}");
  EXPECT_EQ(Send(server, "POST", "/users/token").status_code, 401);
  EXPECT_EQ(Send(server, "POST", "/users/token").status_code, 401);  // the last reply repeats
  EXPECT_EQ(Send(server, "GET", "/list?deleted=1").body, "deleted");
  // The query differs from "deleted=1", so the exact route does not match and the plain "/list"
  // route answers.
  accountutil::Response redirect = Send(server, "GET", "/list?other=2");
  EXPECT_EQ(redirect.status_code, 302);
  EXPECT_FALSE(redirect.headers.Has("Location"));
  EXPECT_EQ(redirect.headers.Get("Warning"), "299 - \"x\"");
  EXPECT_EQ(Send(server, "GET", "/echo").body, "1");
  EXPECT_EQ(Send(server, "DELETE", "/a%2Fb").body, "{\"code\":404,\"error\":\"no route for DELETE /a%2Fb\"}");

  auto seen = server.Requests();
  // An assertion, not an expectation, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 7u);
  // Form decoding turns "+" into a space and "%26" into "&", so "a+b%26" reads "a b&".
  EXPECT_EQ(seen[0].FormValue("username"), "a b&");
  EXPECT_EQ(seen[0].FormValue("grant_type"), "password");
  EXPECT_EQ(seen[4].target, "/list?other=2");
  EXPECT_EQ(seen[4].path, "/list");
  EXPECT_EQ(seen[6].target, "/a%2Fb");
  EXPECT_EQ(server.RequestsTo("POST", "/users/token").size(), 3u);
  server.ClearRequests();
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace vyn::testing
