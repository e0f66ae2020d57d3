/*
 * Checks how the token strategies set the Authorization header and what they send when a token
 * cannot be narrowed to a scope. A fake manager stands in for the token exchange in the direct
 * tests, and the last test runs a whole request against a test account server.
 */
#include "accountlib/auth/auth.h"

#include <gtest/gtest.h>

#include "accountlib/util/engine.h"
#include "testing/accountserver/accountserver.h"

namespace vyn::auth {
namespace {

// Records each scope asked for and returns `answer`, which a test may change between calls.
struct FakeManager : tokens::Manager {
  Result<std::string> answer = std::string("scoped");
  std::vector<std::string> asked;
  Result<std::string> TokenForScope(const std::string& scope) override {
    asked.push_back(scope);
    return answer;
  }
};

std::string AuthorizationOf(const StrategyPtr& s) {
  accountutil::Request r;
  r.headers.Set("Authorization", "earlier");
  s->DecorateRequest(r);
  return r.headers.Has("Authorization") ? r.headers.Get("Authorization") : "<none>";
}

TEST(Strategies, WithScopeOfKeyAndPublicIsTheSameStrategy) {
  StrategyPtr key = AccessKey("k1");
  EXPECT_EQ(key->WithScope("apps:x").get(), key.get());
  EXPECT_EQ(Public()->WithScope("apps:x").get(), Public().get());
  EXPECT_EQ(AuthorizationOf(key), "key k1");
  EXPECT_EQ(AuthorizationOf(Public()), "earlier");
}

TEST(Strategies, AccessTokenNarrowsOnlyScopedCalls) {
  auto manager = std::make_shared<FakeManager>();
  StrategyPtr full = AccessTokenWithManager("full", manager);
  EXPECT_EQ(AuthorizationOf(full), "Bearer full");
  EXPECT_TRUE(manager->asked.empty());

  StrategyPtr scoped = full->WithScope("apps:demo");
  EXPECT_EQ(AuthorizationOf(scoped), "Bearer scoped");
  EXPECT_EQ(manager->asked, std::vector<std::string>{"apps:demo"});

  // The same scoped strategy gives another result now, so the token is looked up per request and
  // not kept from the first call.
  manager->answer = errors::New("server down");
  EXPECT_EQ(AuthorizationOf(scoped), "Bearer full");
  // An empty token counts as a failed restriction, even without an error.
  manager->answer = std::string();
  EXPECT_EQ(AuthorizationOf(scoped), "Bearer full");
}

TEST(Strategies, FailedRestrictionSendsTheFullTokenToTheServer) {
  testing::AccountServer server;
  server.On("POST", "/users/restrict-token", testing::Reply::Error(500, 500, "down"));
  server.On("GET", "/api/v2/applications/demo", testing::Reply::JSON(200, "{}"));
  StrategyPtr s = AccessTokenWithManager("full", tokens::HTTPManager(server.URL(), "full", tokens::NullStore()))
                      ->WithScope("apps:demo");
  accountutil::Call call;
  call.server = server.URL();
  // `call` holds a bare pointer, so `s` must outlive the request.
  call.strategy = s.get();
  call.method = "GET";
  call.uri = "/api/v2/applications/demo";
  ASSERT_TRUE(accountutil::PerformRequestBody(call).ok());
  EXPECT_EQ(server.RequestsTo("GET", "/api/v2/applications/demo").at(0).Header("Authorization"),
            "Bearer full");
}

}  // namespace
}  // namespace vyn::auth
