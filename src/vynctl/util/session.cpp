#include "vynctl/util/session.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "accountlib/cache/cache.h"
#include "common/format/format.h"
#include "common/grpc/vynctx/vynctx.h"
#include "utils/errors/system.h"
#include "utils/files/system_error.h"
#include "vynctl/util/identity.h"
#include "vynctl/util/oauth_client.h"
#include "vynctl/util/paths.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

constexpr const char* kNoAccount =
    "No account information found. Please login with vynctl user login [access code]";
constexpr const char* kInvalidAccount =
    "Account information invalid. Please login with vynctl user login [access code]";

std::string TokenPath() { return JoinPath({DataDirInUse(), TokenFilename()}); }
std::string DerivedTokensPath() { return JoinPath({DataDirInUse(), DerivedTokensFilename()}); }

// The token file, through the account library's file cache: one file per
// server key in the data directory, written whole with mode 0600 in a
// directory of mode 0700. The cache key (the server) does not choose the
// file: the name always follows the current `auth-server` setting.
std::shared_ptr<cache::Cache> TokenCache() {
  return cache::FileCacheWithNameFn(DataDirInUse(), [](const std::string&) { return TokenFilename(); });
}

// The stored token; ends the run when there is none or it cannot be read.
std::optional<oauth::Token> StoredToken(const log::Logger& logger) {
  auto data = TokenCache()->Get(GetString(setting::kAuthServer));
  if (!data.ok()) {
    logger->WithError(data.error())->Fatal("Could not read stored token");
    return std::nullopt;
  }
  if (!*data || (*data)->empty()) {
    logger->Fatal(kNoAccount);
    return std::nullopt;
  }
  auto token = oauth::DecodeToken(**data);
  if (!token.ok()) {
    logger->Fatal(kInvalidAccount);
    return std::nullopt;
  }
  return *token;
}

void SaveToken(const log::Logger& logger, const oauth::Token& token) {
  if (auto err = TokenCache()->Set(GetString(setting::kAuthServer), oauth::EncodeToken(token))) {
    logger->WithError(err)->Fatal("Could not save access token");
  }
}

// The tool's token source: asks the account server's source and saves every
// token it hands out, also an unchanged one, so the next run starts from it.
class SavingTokenSource : public TokenSource {
 public:
  SavingTokenSource(log::Logger logger, std::shared_ptr<TokenSource> source)
      : logger_(std::move(logger)), source_(std::move(source)) {}

  Result<oauth::Token> Token() override {
    auto token = source_->Token();
    if (!token.ok()) return token.error();
    SaveToken(logger_, *token);
    return token;
  }
  void Replace(std::shared_ptr<TokenSource> source) { source_ = std::move(source); }

 private:
  log::Logger logger_;
  std::shared_ptr<TokenSource> source_;
};

std::unique_ptr<SavingTokenSource>& RunTokenSource() {
  static std::unique_ptr<SavingTokenSource> source;
  return source;
}

// The access token of the current token; ends the run with `message`.
std::string AccessToken(const log::Logger& logger, const char* message) {
  auto token = GetTokenSource(logger).Token();
  if (!token.ok()) {
    logger->WithError(token.error())->Fatal(message);
    return "";
  }
  return token->AccessToken;
}

}  // namespace

TokenSource& GetTokenSource(const log::Logger& logger) {
  auto& source = RunTokenSource();
  if (!source) {
    auto token = StoredToken(logger);
    if (!token) token = oauth::Token{};  // only reached when the fatal line did not end the run
    source = std::make_unique<SavingTokenSource>(logger, AccountServerTokenSource(*token));
  }
  return *source;
}

void ForceRefreshToken(const log::Logger& logger) {
  auto token = GetTokenSource(logger).Token();
  if (!token.ok()) {
    logger->WithError(token.error())->Fatal("Could not get access token");
    return;
  }
  oauth::Token expired = *token;
  expired.Expiry = accountutil::Now().Add(-std::chrono::seconds(1));
  RunTokenSource()->Replace(AccountServerTokenSource(expired));
  // A failed renewal leaves the token saved above in place; a later Token()
  // in this run tries again.
  RunTokenSource()->Token().error().Ignore();
}

std::shared_ptr<tokens::Manager> GetTokenManager(const std::string& access_token) {
  return tokens::HTTPManager(GetString(setting::kAuthServer), access_token,
                             tokens::FileStore(DerivedTokensPath()));
}

account::Account GetAccount(const log::Logger& logger) {
  const std::string access_token = AccessToken(logger, "Could not get access token");
  auto account = account::Account::NewWithManager(GetString(setting::kAuthServer), access_token,
                                                  GetTokenManager(access_token));
  account.WithHeader("User-Agent", GetUserAgent());
  return account;
}

Result<oauth::Token> Login(const log::Logger& logger, const std::string& access_code) {
  auto token = GetOAuth().Exchange(access_code);
  if (!token.ok()) return token.error();
  SaveToken(logger, *token);
  return token;
}

std::string TokenForScope(const log::Logger& logger, const std::string& scope) {
  const std::string access_token = AccessToken(logger, "Could not get token");
  auto restricted = GetTokenManager(access_token)->TokenForScope(scope);
  if (!restricted.ok()) {
    logger->WithError(restricted.error())->Fatal("Could not get correct rights");
    return "";
  }
  return *restricted;
}

errors::Error Logout() {
  // The paths are worked out before each removal: finding the data
  // directory may change its mode and log, and so errno.
  errors::Error token_err;
  const std::string token_path = TokenPath();
  if (::unlink(token_path.c_str()) != 0) token_err = files::SystemError("remove", token_path, errno);
  // The scoped-token file holds tokens derived from the login: it goes even
  // when the token file was already gone.
  const std::string derived_path = DerivedTokensPath();
  if (::unlink(derived_path.c_str()) != 0) {
    errors::Error derived_err = files::SystemError("remove", derived_path, errno);
    if (!errors::IsNotExist(derived_err) && !token_err) return derived_err;
  }
  return token_err;
}

void ResetSession() { RunTokenSource().reset(); }

vynctx::Context GetContext(const log::Logger& logger) {
  const std::string access_token = AccessToken(logger, "Could not get token");
  vynctx::Context ctx = vynctx::OutgoingContextWithID(vynctx::Context(), GetID());
  ctx = vynctx::OutgoingContextWithServiceInfo(
      ctx, "vynctl",
      format::Sprintf("%s-%s (%s)", GetString(setting::kVersion), GetString(setting::kGitCommit),
                      GetString(setting::kBuildDate)),
      "");
  return vynctx::OutgoingContextWithToken(ctx, access_token);
}

}  // namespace vyn::util
