#include "accountlib/oauth/oauth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "testing/accountserver/accountserver.h"

namespace vyn::oauth {
namespace {

using testing::AccountServer;
using testing::Reply;

const time::Instant kNow = time::Instant::FromUnix(1800000000);

class OAuthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    accountutil::SetClock(clock);
    client->ExtraHeaders = {{"User-Agent", "vynctl/test"}, {"authorization", "x"}};
  }
  void TearDown() override { accountutil::SetClock(nullptr); }

  AccountServer server;
  std::shared_ptr<accountutil::FakeClock> clock = std::make_shared<accountutil::FakeClock>(kNow);
  std::shared_ptr<Client> client = std::make_shared<Client>(Client{"vynctl", "se cret", "", {}});
};

TEST_F(OAuthTest, GrantsPostTheirForms) {
  server.On("POST", "/users/token",
            Reply::JSON(200, R"({"access_token":"a","token_type":"bearer","refresh_token":"r","expires_in":3600})"));
  Config config = OAuth(server.URL(), client);
  Result<Token> token = config.Exchange("code&1");
  ASSERT_TRUE(token.ok()) << token.error().Text();
  EXPECT_EQ(*token, (Token{"a", "bearer", "r", kNow.Add(std::chrono::hours(1))}));
  ASSERT_TRUE(config.PasswordCredentialsToken("jo", "pw").ok());

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, "grant_type=authorization_code&code=code%261");
  EXPECT_EQ(seen[0].FormValue("code"), "code&1");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Client ID and secret go form-encoded into basic authentication.
  EXPECT_EQ(seen[0].Header("Authorization"), "Basic dnluY3RsOnNlK2NyZXQ=");
  EXPECT_EQ(seen[0].Header("User-Agent"), "vynctl/test");
  EXPECT_EQ(seen[1].FormValue("grant_type"), "password");
  EXPECT_EQ(seen[1].FormValue("username"), "jo");
  EXPECT_EQ(seen[1].FormValue("password"), "pw");
}

TEST_F(OAuthTest, RefusedLoginsAreConverted) {
  server.On("POST", "/users/token", {Reply::JSON(401, R"({"error":"invalid_grant"})"),
                                     Reply::JSON(401, R"({"error":"invalid_grant","error_description":"Bad code"})"),
                                     Reply::Text(502, "<html>")});
  Config config = OAuth(server.URL(), client);
  Result<Token> first = config.Exchange("c");
  ASSERT_NE(first.error().As<Error>(), nullptr);
  EXPECT_EQ(first.error().As<Error>()->Code, 401);
  EXPECT_EQ(first.error().Text(), "invalid_grant");
  EXPECT_EQ(config.Exchange("c").error().Text(), "Bad code");
  EXPECT_EQ(config.Exchange("c").error().Text(),
            "oauth2: cannot fetch token: 502 Bad Gateway\nResponse: <html>");
}

TEST(ConvertError, Table) {
  const std::string prefix = "oauth2: cannot fetch token: 401 Unauthorized\nResponse: ";
  struct Case {
    std::string text;
    bool converted;
    std::string description;
  } cases[] = {
      {prefix + R"({"error":"invalid_grant"})", true, "invalid_grant"},
      {prefix + R"({"error":"invalid_grant","error_description":"Expired"})", true, "Expired"},
      {prefix + "not json", false, ""},
      {prefix + R"({"error":7})", true, prefix + R"({"error":7})"},
      {"Post \"x\": connection refused", false, ""},
      {"oauth2: cannot fetch token: 99999999999999999999 X\nResponse: {}", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const errors::Error in = errors::New(c.text);
    const errors::Error out = ConvertError(in);
    if (!c.converted) {
      EXPECT_EQ(out, in);
      continue;
    }
    ASSERT_NE(out.As<Error>(), nullptr);
    EXPECT_EQ(out.As<Error>()->Code, 401);
    EXPECT_EQ(out.Text(), c.description);
  }
  EXPECT_FALSE(ConvertError(errors::Error()));
}

TEST_F(OAuthTest, TokenSourceRefreshesTenSecondsEarly) {
  server.On("POST", "/users/token", Reply::JSON(200, R"({"access_token":"new","expires_in":60})"));
  Config config = OAuth(server.URL(), client);
  auto source = config.TokenSource(Token{"old", "", "r", kNow.Add(std::chrono::seconds(11))});
  EXPECT_EQ(source->Token()->AccessToken, "old");
  clock->Advance(std::chrono::seconds(1));
  Result<Token> fresh = source->Token();
  EXPECT_EQ(fresh->AccessToken, "new");
  // The answer had no refresh token: the old one is kept.
  EXPECT_EQ(fresh->RefreshToken, "r");
  EXPECT_EQ(server.RequestsTo("POST", "/users/token").at(0).FormValue("refresh_token"), "r");
  EXPECT_EQ(source->Token()->AccessToken, "new");
  EXPECT_EQ(server.Requests().size(), 1u);

  auto forever = config.TokenSource(Token{"t", "", "", time::Instant::Zero()});
  EXPECT_EQ(forever->Token()->AccessToken, "t");
  auto stuck = config.TokenSource(Token{"t", "", "", kNow});
  EXPECT_EQ(stuck->Token().error().Text(), "oauth2: token expired and refresh token is not set");
}

TEST_F(OAuthTest, AppKeyTokensComeFromTheCacheUntilTheyExpire) {
  char tmpl[] = "/tmp/vyn-oauth-XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/cache/sub";
  auto files = cache::FileCacheWithNameFn(dir, [](const std::string&) { return "app.token"; });
  server.On("POST", "/api/v2/applications/token", Reply::JSON(200, R"({"access_token":"t1","expires_in":60})"));
  Config config(server.URL(), client, files);

  EXPECT_EQ(config.ExchangeAppKeyForToken("demo", "key")->AccessToken, "t1");
  EXPECT_EQ(config.ExchangeAppKeyForToken("demo", "key")->AccessToken, "t1");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].FormValue("username"), "demo");

  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir + "/app.token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(**files->Get("any"), R"({"access_token":"t1","expiry":"2027-01-15T08:01:00Z"})");

  clock->Advance(std::chrono::seconds(60));
  EXPECT_EQ(config.ExchangeAppKeyForToken("demo", "key")->AccessToken, "t1");
  EXPECT_EQ(server.Requests().size(), 2u);

  std::ofstream(dir + "/app.token") << "broken";
  EXPECT_FALSE(config.ExchangeAppKeyForToken("demo", "key").ok());
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path().parent_path());
}

TEST(FileCache, MissingFileIsAMiss) {
  auto files = cache::FileCacheWithNameFn("/nonexistent-vyn-dir", [](const std::string& k) { return k; });
  EXPECT_FALSE(files->Get("k")->has_value());
  EXPECT_FALSE(cache::EmptyCache()->Get("k")->has_value());
}

TEST_F(OAuthTest, GatewayKeyExchangeAndAuthorizationURL) {
  server.On("GET", "/api/v2/gateways/gw%201/token", Reply::JSON(200, R"({"access_token":"g","expires_in":60})"));
  Config config = OAuth(server.URL(), client);
  Result<Token> token = config.ExchangeGatewayKeyForToken("gw 1", "gwkey");
  ASSERT_TRUE(token.ok()) << token.error().Text();
  EXPECT_EQ(token->Expiry, kNow.Add(std::chrono::minutes(1)));
  EXPECT_EQ(server.Requests().at(0).Header("Authorization"), "key gwkey");

  client->RedirectURL = "https://app/cb";
  EXPECT_EQ(config.AuthCodeURL("st ate"), server.URL() +
            "/users/authorize?client_id=vynctl&redirect_uri=https%3A%2F%2Fapp%2Fcb&response_type=code&state=st+ate");
}

}  // namespace
}  // namespace vyn::oauth
