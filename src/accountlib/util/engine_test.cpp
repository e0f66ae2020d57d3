/*
 * Drives the engine end to end against a scripted account server. Most tests set replies by method
 * and path, perform a `Call` built by `MakeCall`, and then check the result together with the
 * requests the server recorded, which shows what was sent and how often. The last two tests use
 * the transport without that server: one talks to a socket that stays silent, the other passes a
 * header that must be refused.
 */
#include "accountlib/util/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "accountlib/util/curl_transport.h"
#include "accountlib/util/http_error.h"
#include "common/log/logtest/recorder.h"
#include "testing/accountserver/accountserver.h"

namespace vyn::accountutil {
namespace {

using testing::AccountServer;
using testing::Reply;

struct BearerStrategy : RequestDecorator {
  std::string token = "full";
  void DecorateRequest(Request& r) const override { r.headers.Set("Authorization", "Bearer " + token); }
};

struct Body {
  std::string id;
  std::string text;
};
// `EncodeBody` calls `WriteJSON` and the test types live in this namespace, so the overloads here
// are found through the type of the argument, also for a vector of `Body`.
void WriteJSON(json::Writer& w, const Body& b) {
  w.BeginObject();
  w.Key("id");
  w.String(b.id);
  w.Key("text");
  w.String(b.text);
  w.EndObject();
}
void WriteJSON(json::Writer& w, const std::vector<Body>& list) {
  w.BeginArray();
  for (const auto& b : list) WriteJSON(w, b);
  w.EndArray();
}
// Only the id is required; an empty text passes, which the slice case below relies on.
Error Validate(const Body& b) { return RequireFields({{"ID", b.id.empty()}}); }

struct Answer {
  std::string name;
};
template <class V, class R>
  requires FieldsOf<R, Answer>
void VisitFields(V& visit, R& a) {
  visit("name", a.name, Omit::kNever);
}

class EngineTest : public ::testing::Test {
 protected:
  // The call points at the fixture's strategy, so it must not outlive the test. The transport
  // stays null, which means these tests run over the process-wide one.
  Call MakeCall(std::string method, std::string uri) {
    Call c;
    c.logger = log.logger;
    c.server = server.URL();
    c.strategy = &strategy;
    c.method = std::move(method);
    c.uri = std::move(uri);
    return c;
  }

  AccountServer server;
  BearerStrategy strategy;
  logtest::RecordingLogger log;
};

TEST_F(EngineTest, ErrorAnswersBecomeHTTPErrors) {
  // The cases show where code and text come from. A code in the body wins over the status (42 for
  // a 400), and the status is used when there is none. The text is the body's message when it has
  // one, otherwise the standard text of the status, as for the HTML page and the empty body.
  struct Case {
    Reply reply;
    int64_t code;
    std::string text;
  } cases[] = {
      {Reply::Error(404, 404, "no such application"), 404, "no such application"},
      {Reply::Text(403, "<html>nope</html>"), 403, "Forbidden"},
      {Reply::JSON(500, R"({"error":"broken"})"), 500, "broken"},
      {Reply::JSON(400, R"({"code":42})"), 42, "Bad Request"},
      {Reply::JSON(401, ""), 401, "Unauthorized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    server.On("GET", "/x", c.reply);
    Result<std::string> body = PerformRequestBody(MakeCall("GET", "/x"));
    ASSERT_FALSE(body.ok());
    const auto* http = body.error().As<HTTPError>();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->Code, c.code);
    EXPECT_EQ(body.error().Text(), c.text);
  }
}

TEST_F(EngineTest, GoneMeansDeprecatedEvenWithAnErrorBody) {
  // The body would make a valid `HTTPError` with the text "gone"; the expected text shows that the
  // status 410 is handled before the body is looked at.
  server.On("GET", "/x", Reply::Error(410, 410, "gone"));
  EXPECT_EQ(PerformRequestBody(MakeCall("GET", "/x")).error().Text(),
            "API deprecated by Vynmesh account server, please update your client");
}

TEST_F(EngineTest, SendsJSONHeadersBodyAndAuthorization) {
  server.On("POST", "/api/v2/things", Reply::JSON(201, R"({"name":"made"})"));
  Call call = MakeCall("POST", "/api/v2/things");
  // Both names are written in another letter case than the one checked below, so the test also
  // covers that header names match regardless of case.
  call.headers = {{"user-agent", "vynctl/test"}, {"AUTHORIZATION", "key stolen"}};
  call.body = *EncodeBody(Body{"a<b>&c", "line\nfeed \"q\" \xe2\x80\xa8"});
  Answer answer;
  // An `Error` is true when it holds a failure, so false means success here.
  ASSERT_FALSE(PerformRequest(call, &answer));
  EXPECT_EQ(answer.name, "made");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body,
            "{\"id\":\"a\\u003cb\\u003e\\u0026c\",\"text\":\"line\\nfeed \\\"q\\\" \\u2028\"}\n");
  EXPECT_EQ(seen[0].Header("Accept"), "application/json");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Header("User-Agent"), "vynctl/test");
  // An extra header never replaces the strategy's authorisation.
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer full");
}

TEST_F(EngineTest, InvalidBodyIsRefusedBeforeSending) {
  Result<std::string> body = EncodeBody(Body{"", "x"});
  EXPECT_EQ(body.error().Text(), "Got an illegal request body: ID: non zero value required");
  // The index in the message counts from 0: the first element is valid, the second has no id and
  // is reported as index 1.
  Result<std::string> list = EncodeBody(std::vector<Body>{{"a", ""}, {"", ""}});
  EXPECT_EQ(list.error().Text(),
            "Got an illegal request body: In slice at index 1: ID: non zero value required");
}

TEST_F(EngineTest, EmptyAnswerFailsOnlyWhenAResultIsExpected) {
  server.On("POST", "/x", Reply::JSON(201, ""));
  Answer answer;
  // The decoder finds nothing to read and reports "EOF". The call below passes no result, so the
  // empty body is never decoded.
  EXPECT_EQ(PerformRequest(MakeCall("POST", "/x"), &answer).Text(), "EOF");
  EXPECT_FALSE(PerformRequest(MakeCall("POST", "/x")));
}

TEST_F(EngineTest, RepeatsA307WithoutLocationWithinTheBudget) {
  server.On("GET", "/start", Reply::Redirect(307, ""));
  // The empty "Location" makes the next uri empty, so from the second request on the server sees
  // the path "/", and that needs a reply of its own.
  server.On("GET", "/", Reply::Redirect(307, ""));
  EXPECT_EQ(PerformRequestBody(MakeCall("GET", "/start")).error().Text(),
            "Reached maximum number of redirects");
  // The first request and five repetitions.
  EXPECT_EQ(server.Requests().size(), 6u);
}

TEST_F(EngineTest, FollowsAtMostFiveRedirects) {
  // Each path points to the next. The request for /r0 and five hops reach /r5, whose redirect to
  // /r6 is refused before it is sent, hence six requests.
  for (int i = 0; i < 7; i++) {
    server.On("GET", "/r" + std::to_string(i), Reply::Redirect(302, "/r" + std::to_string(i + 1)));
  }
  Result<std::string> body = PerformRequestBody(MakeCall("GET", "/r0"));
  // Only the end is compared, because the client puts the method and URL in front of the policy's
  // error.
  EXPECT_THAT(body.error().Text(), ::testing::EndsWith(": Maximum number of redirects reached"));
  EXPECT_EQ(server.Requests().size(), 6u);

  server.ClearRequests();
  // Now the fifth hop ends in an answer: the same six requests succeed, which shows that the limit
  // allows exactly five hops.
  server.On("GET", "/r5", Reply::JSON(200, "{}"));
  EXPECT_TRUE(PerformRequestBody(MakeCall("GET", "/r0")).ok());
  EXPECT_EQ(server.Requests().size(), 6u);
}

TEST_F(EngineTest, RedirectKeepsAuthorizationOnlyOnTheSameOrigin) {
  // A second server running at the same time, so its URL is a different origin from that of the
  // fixture's server.
  AccountServer other;
  other.On("GET", "/there", Reply::JSON(200, "{}"));
  server.On("GET", "/here", Reply::JSON(200, "{}"));
  server.On("GET", "/same", Reply::Redirect(307, "/here"));
  server.On("GET", "/away", Reply::Redirect(307, other.URL() + "/there"));

  ASSERT_TRUE(PerformRequestBody(MakeCall("GET", "/same")).ok());
  EXPECT_EQ(server.RequestsTo("GET", "/here").at(0).Header("Authorization"), "Bearer full");

  ASSERT_TRUE(PerformRequestBody(MakeCall("GET", "/away")).ok());
  auto there = other.RequestsTo("GET", "/there");
  ASSERT_EQ(there.size(), 1u);
  EXPECT_FALSE(there[0].HasHeader("Authorization"));
  // The JSON headers are set on both branches of `CheckRedirect`, so they survive the hop that
  // loses the authorisation.
  EXPECT_EQ(there[0].Header("Content-Type"), "application/json");
}

TEST_F(EngineTest, APostRedirectedWith301To303IsSentAgainAsAGetWithoutItsBody) {
  server.On("GET", "/done", Reply::JSON(200, R"({"name":"moved"})"));
  for (int code : {301, 302, 303}) {
    SCOPED_TRACE(code);
    // The count of two requests below holds for one code at a time, so the requests of the
    // previous round must go.
    server.ClearRequests();
    server.On("POST", "/form", Reply::Redirect(code, "/done"));
    Call call = MakeCall("POST", "/form");
    call.body = R"({"id":"app","text":"x"})";
    Answer answer;
    errors::Error err = PerformRequest(call, &answer);
    ASSERT_FALSE(err) << err.Text();
    EXPECT_EQ(answer.name, "moved");
    std::vector<testing::RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request still carries the method and body; only the one after the redirect loses
    // them.
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"id":"app","text":"x"})");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/done");
    EXPECT_EQ(requests[1].body, "");
  }
}

TEST_F(EngineTest, RedirectToAnotherSchemeIsRefused) {
  server.On("GET", "/file", Reply::Redirect(302, "file:///etc/passwd"));
  Result<std::string> body = PerformRequestBody(MakeCall("GET", "/file"));
  // The error names the scheme behind a prefix with method and URL, so only a part of the text is
  // compared.
  EXPECT_THAT(body.error().Text(), ::testing::HasSubstr("unsupported protocol scheme \"file\""));
}

TEST_F(EngineTest, OtherRedirectsThatReachTheEngineAreErrors) {
  // A 302 without a "Location" is not followed by the client and comes back to the engine, where
  // the message ends with the empty location.
  server.On("GET", "/x", Reply::Redirect(302, ""));
  EXPECT_EQ(PerformRequestBody(MakeCall("GET", "/x")).error().Text(),
            "Unexpected 302 redirection to ");
  // 304 is not among the statuses the client follows, so it reaches the engine even though it
  // names a location.
  server.On("GET", "/y", Reply::Redirect(304, "/z"));
  EXPECT_EQ(PerformRequestBody(MakeCall("GET", "/y")).error().Text(),
            "Unexpected 304 redirection to /z");
}

TEST_F(EngineTest, LogsServerWarnings) {
  struct Case {
    std::string warning;
    bool logged;
    // The code is the first three characters. In the first case the message starts after seven
    // characters, 299 - ", and the closing quote is left off. Eight characters therefore give an
    // empty message, and seven are too short to be logged at all.
    std::string code, message;
  } cases[] = {
      {"299 - \"Please update\"", true, "299", "Please update"},
      {"12345678", true, "123", ""},
      {"1234567", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    // A fresh recorder for each case, so that entries do not add up. It must be replaced before
    // `MakeCall`, which copies the logger into the call.
    log = logtest::RecordingLogger();
    server.On("GET", "/w", Reply::JSON(200, "{}").With("Warning", c.warning));
    ASSERT_TRUE(PerformRequestBody(MakeCall("GET", "/w")).ok());
    const std::vector<log::Entry> entries = log.recorder->Entries();
    ASSERT_EQ(entries.size(), c.logged ? 1u : 0u);
    // Without an entry, `entries[0]` below would be out of range.
    if (!c.logged) continue;
    const log::Entry& e = entries[0];
    EXPECT_EQ(e.level, log::Level::Warn);
    EXPECT_EQ(e.message, "Got server warning. Make sure the client is up to date.");
    EXPECT_EQ(format::Render(e.fields.at("code")), c.code);
    EXPECT_EQ(format::Render(e.fields.at("message")), c.message);
  }
}

TEST_F(EngineTest, BadBaseURLSendsNothing) {
  Call call = MakeCall("GET", "/x");
  // The uri is appended before the URL is parsed, so the error names "::not a url/x". `NewRequest`
  // fails before a transport is involved, and the server records nothing.
  call.server = "::not a url";
  Result<std::string> body = PerformRequestBody(call);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().Text(), "parse \"::not a url/x\": Bad scheme");
  EXPECT_TRUE(server.Requests().empty());
}

TEST(Transport, SilentServerGivesAnErrorInsteadOfAHang) {
  // A listening socket that never answers: the connection completes in the
  // kernel's backlog but no byte ever comes back.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the kernel picks a free one at `bind`; `getsockname` below reads it back
  // for the URL.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

  TransportOptions options;
  // One second instead of the default 30 keeps the test short. The connect timeout plays no part,
  // as the connection itself succeeds.
  options.stall_limit = std::chrono::seconds(1);
  Call call;
  call.server = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  call.method = "GET";
  call.uri = "/x";
  call.transport = std::make_shared<CurlTransport>(options);
  Result<std::string> body = PerformRequestBody(call);
  ::close(fd);
  ASSERT_FALSE(body.ok());
  // The part after the prefix is libcurl's own text, so it is not compared.
  EXPECT_THAT(body.error().Text(), ::testing::StartsWith("Get \"" + call.server + "/x\": "));
}

TEST(Transport, RefusesHeaderValuesWithLineBreaks) {
  CurlTransport transport;
  Request r;
  r.method = "GET";
  // Nothing needs to listen on this port: the header check comes before any connection, and a
  // failed connection would give a different error.
  r.url = "http://127.0.0.1:1/";
  r.headers.Set("X-Test", "a\r\nInjected: yes");
  EXPECT_THAT(transport.RoundTrip(r).error().Text(), ::testing::HasSubstr("invalid header field"));
}

}  // namespace
}  // namespace vyn::accountutil
