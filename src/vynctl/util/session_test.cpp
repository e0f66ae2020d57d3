// The session against the fake account server: the token file per server,
// the token source that saves what it hands out, scoped tokens, logout and
// the call context.
#include "vynctl/util/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/accountserver/accountserver.h"
#include "vynctl/util/identity.h"
#include "vynctl/util/settings.h"
#include "common/log/logtest/recorder.h"

namespace vyn::util {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using vyn::testing::AccountServer;
using vyn::testing::Reply;

// Repeated here because the constant in session.cpp is local to that file; the two must stay
// equal.
constexpr const char* kNoAccount =
    "No account information found. Please login with vynctl user login [access code]";

// Gives each test its own fake server, recorder and empty data directory. The settings and the
// token source are process-wide, so the constructor sets them anew for every test. Fatal lines do
// not end the process here, which lets a test go on and read them. logger_ is initialised from
// log_, so log_ must stay declared before it.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest()
      : root_(fs::path(::testing::TempDir()) / ("session_" + std::to_string(::getpid()))),
        logger_(log_.logger) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    data_ = root_ / "data";  // not there yet: the first save creates it
    Global().Set(setting::kData, Value::Text(data_.string()));
    Global().Set(setting::kAuthServer, Value::Text(server_.URL()));
    Global().Set(setting::kVersion, Value::Text("2.0.0"));
    Global().Set(setting::kGitCommit, Value::Text("abc"));
    Global().Set(setting::kBuildDate, Value::Text("2026-12-21T20:00:00Z"));
    // Without this, a token source left by an earlier test would be handed out and the token file
    // of this test never read.
    ResetSession();
  }
  ~SessionTest() override {
    // The token source keeps the logger it was made with, so it is dropped before the recorder is
    // destroyed.
    ResetSession();
    fs::remove_all(root_);
  }

  // Works from the fake server's URL and not from the setting, so the path stays the same when a
  // test switches `auth-server`.
  fs::path TokenFile() const { return data_ / (ServerKey(server_.URL()) + ".token"); }
  fs::path DerivedFile() const { return data_ / (ServerKey(server_.URL()) + ".derived-tokens"); }
  // Writes past the session's own saving code, so the content can be anything and the file gets
  // the default mode, not 0600.
  void WriteToken(const std::string& content) {
    fs::create_directories(data_);
    std::ofstream(TokenFile()) << content;
  }
  // A missing file reads as "".
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int Mode(const fs::path& p) {
    struct stat st;
    // -1 stands for a missing file and cannot equal a real mode.
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }
  // The first fatal line with its fields; empty when there was none.
  std::string Fatal() const { return log_.recorder->Fatal(); }

  AccountServer server_;
  fs::path root_, data_;
  logtest::FatalKeepsRunning keep_running_;
  logtest::RecordingLogger log_;
  log::Logger logger_;
};

// A token that stays valid for years.
constexpr const char* kValidToken =
    R"({"access_token":"full-token","token_type":"bearer","refresh_token":"r1","expiry":"2099-01-01T00:00:00Z"})";

TEST_F(SessionTest, NoTokenFileEndsTheRunEarly) {
  GetAccount(logger_);
  // After the first fatal line the run goes on with an empty token and may log another; the
  // recorder keeps the first.
  EXPECT_EQ(Fatal(), kNoAccount);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(SessionTest, ABrokenTokenFileAsksForALogin) {
  // The file is not empty, so the failure comes from decoding and gives the "invalid" message
  // instead of the "no account" one.
  WriteToken("this is not json");
  GetAccount(logger_);
  EXPECT_EQ(Fatal(),
            "Account information invalid. Please login with vynctl user login [access code]");
}

TEST_F(SessionTest, AValidTokenIsUsedAndSavedOwnerOnly) {
  WriteToken(kValidToken);
  auto first = GetTokenSource(logger_).Token();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->AccessToken, "full-token");
  EXPECT_EQ(Fatal(), "");
  // A token that needs no renewal is saved too: the file now holds the encoder's form of it, and
  // its mode comes from the save.
  EXPECT_EQ(Read(TokenFile()), oauth::EncodeToken(*first));
  EXPECT_EQ(Mode(TokenFile()), 0600);
}

TEST_F(SessionTest, GetAccountCarriesTheTokenAndTheUserAgent) {
  WriteToken(kValidToken);
  server_.On("GET", "/api/v2/users/me", Reply::JSON(200, R"({"username":"alice","email":"a@example.com"})"));
  account::Account account = GetAccount(logger_);
  ASSERT_EQ(Fatal(), "");
  auto profile = account.Profile();
  ASSERT_TRUE(profile.ok()) << profile.error().Text();
  auto seen = server_.RequestsTo("GET", "/api/v2/users/me");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer full-token");
  EXPECT_EQ(seen[0].Header("User-Agent"), GetUserAgent());
  // The version and commit come from the settings made in the constructor.
  EXPECT_THAT(GetUserAgent(), HasSubstr("vynctl/2.0.0-abc ("));
}

// The refresh grant's answer: a new access token valid for an hour.
constexpr const char* kRefreshed =
    R"({"access_token":"new-token","token_type":"bearer","refresh_token":"r2","expires_in":3600})";

TEST_F(SessionTest, ATokenAboutToExpireIsRefreshedAndSaved) {
  // Five seconds remain, so the token has not expired by the clock, yet it is expected to be
  // renewed: the source has to leave a margin for the calls that follow.
  const auto soon = accountutil::Now().Add(std::chrono::seconds(5));
  oauth::Token near{"old-token", "bearer", "r1", soon};
  WriteToken(oauth::EncodeToken(near));
  server_.On("POST", "/users/token", Reply::JSON(200, kRefreshed));
  auto token = GetTokenSource(logger_).Token();
  ASSERT_TRUE(token.ok()) << token.error().Text();
  EXPECT_EQ(token->AccessToken, "new-token");
  auto seen = server_.RequestsTo("POST", "/users/token");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].FormValue("grant_type"), "refresh_token");
  EXPECT_EQ(seen[0].FormValue("refresh_token"), "r1");
  EXPECT_EQ(seen[0].Header("User-Agent"), GetUserAgent());
  auto saved = oauth::DecodeToken(Read(TokenFile()));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->AccessToken, "new-token");
  // The answer replaced the refresh token as well. If "r1" stayed in the file, the next run would
  // try to renew with the old one.
  EXPECT_EQ(saved->RefreshToken, "r2");
}

TEST_F(SessionTest, AnExpiredTokenThatCannotBeRenewedEndsTheRun) {
  WriteToken(R"({"access_token":"old","refresh_token":"r1","expiry":"2001-01-01T00:00:00Z"})");
  server_.On("POST", "/users/token", Reply::JSON(401, R"({"error":"invalid_grant"})"));
  GetAccount(logger_);
  // Only the start is compared, because the text of the refused renewal follows "error=".
  EXPECT_THAT(Fatal(), HasSubstr("Could not get access token error="));
}

TEST_F(SessionTest, ForcedRefreshSavesTheNewToken) {
  WriteToken(kValidToken);
  server_.On("POST", "/users/token", Reply::JSON(200, kRefreshed));
  // The stored token is valid until 2099, so it is the expiry set one second into the past by
  // ForceRefreshToken that causes the request.
  ForceRefreshToken(logger_);
  EXPECT_EQ(Fatal(), "");
  EXPECT_EQ(oauth::DecodeToken(Read(TokenFile()))->AccessToken, "new-token");
  EXPECT_EQ(GetTokenSource(logger_).Token()->AccessToken, "new-token");
  // Still one request: the new token lasts 3600 seconds, so the Token() call above was answered
  // without the server.
  EXPECT_EQ(server_.RequestsTo("POST", "/users/token").size(), 1u);
}

TEST_F(SessionTest, AFailedForcedRefreshKeepsTheSavedTokenAndIsRetried) {
  WriteToken(kValidToken);
  // The replies are used in order: the forced renewal gets the 500, the next request the 200.
  server_.On("POST", "/users/token",
             {Reply::JSON(500, R"({"error":"down"})"), Reply::JSON(200, kRefreshed)});
  ForceRefreshToken(logger_);
  EXPECT_EQ(Fatal(), "");
  // ForceRefreshToken first takes and saves the current token; the failed renewal returns before
  // the save, so that file stands.
  EXPECT_EQ(oauth::DecodeToken(Read(TokenFile()))->AccessToken, "full-token");
  // The source still holds the copy marked as expired, so this call asks the server again and
  // succeeds.
  EXPECT_EQ(GetTokenSource(logger_).Token()->AccessToken, "new-token");
  EXPECT_EQ(oauth::DecodeToken(Read(TokenFile()))->AccessToken, "new-token");
}

TEST_F(SessionTest, LoginExchangesTheCodeAndCreatesTheDataDirectoryOwnerOnly) {
  server_.On("POST", "/users/token", Reply::JSON(200, kRefreshed));
  auto token = Login(logger_, "the-code");
  ASSERT_TRUE(token.ok()) << token.error().Text();
  auto seen = server_.RequestsTo("POST", "/users/token");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].FormValue("grant_type"), "authorization_code");
  EXPECT_EQ(seen[0].FormValue("code"), "the-code");
  // The directory did not exist before the login, so its mode is the one the save gave it.
  EXPECT_EQ(Mode(data_), 0700);
  EXPECT_EQ(Mode(TokenFile()), 0600);
  EXPECT_EQ(oauth::DecodeToken(Read(TokenFile()))->AccessToken, "new-token");

  // From here on the same route refuses. Login returns the error to its caller, with the server's
  // description as its text and not the code "invalid_grant".
  server_.On("POST", "/users/token", Reply::JSON(401, R"({"error":"invalid_grant","error_description":"bad code"})"));
  auto refused = Login(logger_, "wrong");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Text(), "bad code");
}

TEST_F(SessionTest, SwitchingTheAccountServerSwitchesTheTokenFile) {
  WriteToken(kValidToken);
  Global().Set(setting::kAuthServer, Value::Text("https://other.example.net"));
  // Making the source is enough to fail, since that is when the file is read. The token of the
  // fake server is still on disk, but the file name follows the new setting.
  GetTokenSource(logger_);
  EXPECT_EQ(Fatal(), kNoAccount);
  EXPECT_EQ(TokenFilename(), "otherexamplenet.token");
}

TEST_F(SessionTest, TokenForScopeIsRestrictedOnceAndStored) {
  WriteToken(kValidToken);
  server_.On("POST", "/users/restrict-token", Reply::JSON(200, R"({"access_token":"scoped-token"})"));
  EXPECT_EQ(TokenForScope(logger_, "apps:demo"), "scoped-token");
  // Each call builds its own token manager over the same file, so the single request counted below
  // shows that the scoped token outlives the manager that fetched it.
  EXPECT_EQ(TokenForScope(logger_, "apps:demo"), "scoped-token");
  EXPECT_EQ(Fatal(), "");
  auto seen = server_.RequestsTo("POST", "/users/restrict-token");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer full-token");
  EXPECT_THAT(Read(DerivedFile()), HasSubstr("scoped-token"));
  EXPECT_EQ(Mode(DerivedFile()), 0600);
}

TEST_F(SessionTest, TokenForScopeRefusedEndsTheRun) {
  WriteToken(kValidToken);
  server_.On("POST", "/users/restrict-token", Reply::Error(403, 403, "no rights"));
  TokenForScope(logger_, "apps:demo");
  // The full token was fine and only the restriction was refused, hence this message and not
  // "Could not get token".
  EXPECT_THAT(Fatal(), HasSubstr("Could not get correct rights error="));
}

TEST_F(SessionTest, LogoutRemovesBothFilesAndTheScopedTokensEvenWithoutTokenFile) {
  WriteToken(kValidToken);
  std::ofstream(DerivedFile()) << "{}";
  // An error converts to true, so false means that both files were removed.
  EXPECT_FALSE(Logout());
  EXPECT_FALSE(fs::exists(TokenFile()));
  EXPECT_FALSE(fs::exists(DerivedFile()));

  // Only the scoped-token file is back. Logout reports the missing token file and must still
  // remove this one.
  std::ofstream(DerivedFile()) << "{}";
  auto err = Logout();
  ASSERT_TRUE(err);
  EXPECT_THAT(err.Text(), HasSubstr("No such file or directory"));
  EXPECT_FALSE(fs::exists(DerivedFile()));
}

TEST_F(SessionTest, CallContextMetadata) {
  WriteToken(kValidToken);
  vynctx::Context call = GetContext(logger_);
  const auto& md = call.OutgoingMetadata();
  // Gives the first value of a key. A missing key yields "<absent>", which keeps it apart from
  // "net-address", present with an empty value.
  auto one = [&](const std::string& key) {
    auto it = md.find(key);
    return it == md.end() || it->second.empty() ? std::string("<absent>") : it->second.front();
  };
  EXPECT_EQ(one("id"), GetID());
  EXPECT_EQ(one("service-name"), "vynctl");
  EXPECT_EQ(one("service-version"), "2.0.0-abc (2026-12-21T20:00:00Z)");
  EXPECT_EQ(one("net-address"), "");
  EXPECT_EQ(one("token"), "full-token");
  EXPECT_THAT(GetID(), ::testing::StartsWith("vynctl"));
}

// Server keys become file names, so slashes have to go. Scheme and dots are dropped too, while the
// colon before a port stays, as in "127001:8080".
TEST(Identity, ServerKeys) {
  EXPECT_EQ(ServerKey("https://account.vynmesh.net"), "accountvynmeshnet");
  EXPECT_EQ(ServerKey("http://127.0.0.1:8080/"), "127001:8080");
  EXPECT_EQ(ServerKey("https:/http:x"), "x");
}

}  // namespace
}  // namespace vyn::util
