#include "vynctl/cmd/account_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "common/format/format.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/root.h"
#include "api/validation.h"
#include "vynctl/util/app.h"
#include "vynctl/util/identity.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {

void AccountGroupPreRun(Invocation& c) {
  RootPreRun(c);
  (void)util::GetAccount(ctx);
}

account::Account CurrentAccount() { return util::GetAccount(ctx); }

void ForceRefresh() { util::ForceRefreshToken(ctx); }

std::string SelectedAppID() { return util::GetAppID(*ctx); }

void SelectApp(const std::string& app_id, const types::AppEUI& eui) { util::SetApp(*ctx, app_id, eui); }

oauth::Token CurrentToken() { return Must(util::GetTokenSource(ctx).Token(), "Could not get access token"); }

Result<oauth::Token> LoginWithCode(const std::string& access_code) { return util::Login(ctx, access_code); }

Error LogoutUser() { return util::Logout(); }

bool IsNotExist(const Error& err) {
  // The removal's error names the system's reason; a missing file is the
  // one case that means "not logged in".
  static const std::string missing = std::strerror(ENOENT);
  const std::string& text = err.Text();
  return text.size() >= missing.size() && text.compare(text.size() - missing.size(), missing.size(), missing) == 0;
}

std::string UserAgent() { return util::GetUserAgent(); }

Error CheckID(const std::string& id, const std::string& argument) {
  return api::NotEmptyAndValidID(id, argument);
}

std::string TimeText(const time::Instant& t, bool local) {
  std::time_t secs = static_cast<std::time_t>(t.unix_seconds);
  std::tm tm{};
  if (local && !t.IsZero()) {
    localtime_r(&secs, &tm);
  } else {
    gmtime_r(&secs, &tm);
  }
  // Years below 1000 keep four digits, as the zero time's "0001" does.
  std::string out = format::Sprintf("%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (t.nanos != 0) {
    std::string frac = format::Sprintf("%09d", t.nanos);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  if (local && !t.IsZero()) {
    char zone[64];
    std::strftime(zone, sizeof zone, " %z %Z", &tm);
    return out + zone;
  }
  return out + " +0000 UTC";
}

}  // namespace vyn::cmd
