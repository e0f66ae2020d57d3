// `vynctl user`: shows the logged-in user and how long the login lasts;
// `login`, `logout` and `register` start and end the login and create a new
// user. The group has no pre-run step of its own, so that `login` and
// `register` work without a stored token.
#include <unistd.h>

#include <ctime>
#include <iostream>

#include "accountlib/auth/auth.h"
#include "accountlib/claims/claims.h"
#include "accountlib/tokens/tokens.h"
#include "common/format/format.h"
#include "utils/errors/system.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/password.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/console.h"
#include "vynctl/util/identity.h"
#include "vynctl/util/session.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

// "Sep 20 09:04:12" in local time.
std::string ExpiryText(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // The reentrant form fills the caller's `tm` instead of a buffer shared by the whole process.
  localtime_r(&t, &tm);
  char text[32];
  // `%e` pads a one-digit day with a space, so the fifth reads "Sep  5 09:04:12". The year is not
  // shown, and the text fits the 32 bytes with room to spare.
  std::strftime(text, sizeof text, "%b %e %H:%M:%S", &tm);
  return text;
}

// Works in two stages: the profile comes from the account server, then the lifetime is read from
// the access token's claims. Each `Must` ends the run, so a profile that can't be fetched leaves
// the token unexamined.
void User(Invocation&) {
  account::Account account = util::GetAccount(ctx);
  auto profile = Must(account.Profile(), "Could not get user profile");
  ctx->Info("Found user profile:");
  std::cout << "\n";
  util::PrintKV("Username", profile.Username);
  // The name is optional. One that is present is shown in braces, as "{Your Name}"; an absent one
  // still gets its line, with a null value.
  if (profile.Name) {
    std::string name = "{";  // appended: "{" + a temporary trips a false -Wrestrict of g++ 12
    name += profile.Name->String();
    name += '}';
    util::PrintKV("Name", format::Arg::WithText(name));
  } else {
    util::PrintKV("Name", format::Arg(nullptr));
  }
  util::PrintKV("Email", profile.Email);
  // Flushed before the token steps, so that the profile is out even when one of them ends the run.
  std::cout << "\n" << std::flush;

  oauth::Token token = Must(util::GetTokenSource(ctx).Token(), "Could not get access token");
  // The claims are read without validation and serve only to word the message below; nothing is
  // granted on the strength of them.
  auto claims = Must(claims::FromTokenWithoutValidation(token.AccessToken), "Could not parse token");
  // Zero means that the token names no expiry, so neither line about the lifetime is printed.
  if (claims.ExpiresAt == 0) return;
  const std::string when = ExpiryText(claims.ExpiresAt);
  // The comparison is strict: with an expiry of 1000, a clock at 999 gives "valid until" and a
  // clock at 1000 already gives "expired". An expired login is a warning, not a failure of the
  // command.
  if (claims.ExpiresAt > static_cast<int64_t>(std::time(nullptr))) {
    ctx->Infof("Login credentials valid until %s", when);
  } else {
    ctx->Warnf("Login credentials expired %s", when);
  }
}

// Success is reported only after the account server has answered a profile request made with the
// new token. Reading argument 0 relies on the bounds {1, 1} set in RegisterUser.
void UserLogin(Invocation& c) {
  auto token = Must(util::Login(ctx, c.args()[0]), "Login failed");
  // The new token has no scoped tokens yet, and this one request needs none.
  auto manager = tokens::HTTPManager("", token.AccessToken, tokens::NullStore());
  // The account is put together by hand, not taken from `util::GetAccount`, so that the request
  // carries exactly the token just obtained.
  account::Account account = account::Account::New(util::GetString(util::setting::kAuthServer));
  account.WithHeader("User-Agent", util::GetUserAgent());
  account.WithAuth(auth::AccessTokenWithManager(token.AccessToken, manager));
  auto profile = Must(account.Profile(), "Could not get user profile");
  ctx->Infof("Successfully logged in as %s (%s)", profile.Username, profile.Email);
}

void UserLogout(Invocation&) {
  Error err = util::Logout();
  if (!err) return;
  // Credentials that do not exist leave nothing to delete, so logging out twice ends normally with
  // a notice; any other error is fatal.
  if (errors::IsNotExist(err)) {
    ctx->Info("You were not logged in");
    return;
  }
  log::Fatal(ctx, "Could not delete credentials", err);
}

void UserRegister(Invocation& c) {
  const std::string& username = c.args()[0];
  const std::string& email = c.args()[1];
  // The prompt has no line end, so it needs the explicit flush to be visible before the read waits
  // for input.
  std::cout << "Password: " << std::flush;
  auto password = ReadPassword(STDIN_FILENO);
  // Written before the result is checked, so that an error line also starts on a line of its own.
  std::cout << "\n" << std::flush;
  if (!password.ok()) log::Fatal(ctx, password.error().Text());

  // No `WithAuth` here, unlike in UserLogin: a new user has no token to present yet.
  account::Account account = account::Account::New(util::GetString(util::setting::kAuthServer));
  account.WithHeader("User-Agent", util::GetUserAgent());
  // The password is sent and never logged: the error of a refused
  // registration is the server's answer, which does not hold it.
  Must(account.RegisterUser(username, email, *password), "Could not register user");
  // Reached only when the server accepted the registration. No login is started, so the user still
  // has to run `user login`.
  ctx->Info("Registered user");
  ctx->Warn("You might have to verify your email before you can login");
}

}  // namespace

// Adds `user` at the root, then its three subcommands under the path "user".
void RegisterUser(Tree& tree) {
  Command user;
  user.use = "user";
  user.aliases = {"users"};
  user.short_help = "Show the current user";
  user.long_help = "vynctl user shows the current logged on user's profile";
  user.example =
      "$ vynctl user\n"
      "  INFO Found user profile:\n\n"
      "            Username: yourname\n"
      "                Name: {Your Name}\n"
      "               Email: your@email.org\n\n"
      "  INFO Login credentials valid until Sep 20 09:04:12\n";
  // Extra arguments are accepted, and User ignores them.
  user.args = ArgBounds{0, kNoMaximum};
  user.run = User;
  tree.Add("", std::move(user));

  Command login;
  login.use = "login [access code]";
  login.short_help = "Log in with your VYN account";
  login.long_help = "vynctl user login allows you to log in to your VYN account.";
  login.example =
      "First get an access code from your profile on the account server's web site,\n"
      "then log in with it:\n\n"
      "$ vynctl user login [paste the access code you requested above]\n"
      "  INFO Successfully logged in as yourname (your@email.org)\n";
  login.args = ArgBounds{1, 1};
  login.run = UserLogin;
  tree.Add("user", std::move(login));

  Command logout;
  logout.use = "logout";
  logout.short_help = "Logout the current user";
  logout.long_help = "vynctl user logout logs out the current user";
  logout.args = ArgBounds{0, kNoMaximum};
  logout.run = UserLogout;
  tree.Add("user", std::move(logout));

  Command reg;
  reg.use = "register [username] [e-mail]";
  reg.short_help = "Register";
  reg.long_help = "vynctl user register allows you to register a new user in the account server";
  reg.example =
      "$ vynctl user register yourname your@email.org\n"
      "Password: <entering password>\n"
      "  INFO Registered user\n"
      "  WARN You might have to verify your email before you can login\n";
  // Exactly two, because UserRegister indexes arguments 0 and 1 without checking the count itself.
  reg.args = ArgBounds{2, 2};
  reg.run = UserRegister;
  tree.Add("user", std::move(reg));
}

}  // namespace vyn::cmd
