/*
 * Builds the names vynctl goes by and the names of its token files. GetID joins the program, user
 * and host names, and GetUserAgent wraps that with the version, commit and build platform. The
 * token file names start with the configured auth server, reduced by ServerKey, so each follows
 * that setting.
 */
#include "vynctl/util/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "common/format/format.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

// The platform names of the build, in the spelling the servers know.
constexpr const char* kOS =
#if defined(__linux__)
    "linux";
#elif defined(__APPLE__)
    "darwin";
#else
    "unknown";
#endif

constexpr const char* kArch =
#if defined(__x86_64__)
    "amd64";
#elif defined(__i386__)
    "386";
#elif defined(__aarch64__)
    "arm64";
#elif defined(__arm__)
    "arm";
#else
    "unknown";
#endif

// Empty when the lookup fails, the user has no entry or the entry exceeds the buffer. The name
// points into buf, so it must be copied out before returning.
std::string UserName() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
    return result->pw_name;
  return "";
}

// gethostname may leave a truncated name unterminated; the zeroed buffer and the byte held back
// guarantee an end.
std::string HostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

}  // namespace

std::string GetID() {
  // A part that is unknown is dropped with its separator, as in "vynctl@host".
  std::string id = "vynctl";
  if (std::string user = UserName(); !user.empty()) id += "-" + user;
  if (std::string host = HostName(); !host.empty()) id += "@" + host;
  return id;
}

std::string GetUserAgent() {
  return format::Sprintf("vynctl/%s-%s (%s-%s) (%s)", GetString(setting::kVersion),
                         GetString(setting::kGitCommit), kOS, kArch, GetID());
}

// Removes these pieces wherever they occur, not just at the start, and keeps everything else,
// including a port's colon: "a.b:80/c" becomes "ab:80c".
std::string ServerKey(std::string_view server) {
  static constexpr std::string_view removed[] = {"https:", "http:", "/", "."};
  std::string key;
  size_t i = 0;
  while (i < server.size()) {
    bool matched = false;
    for (std::string_view r : removed) {
      if (server.substr(i, r.size()) == r) {
        i += r.size();
        matched = true;
        break;
      }
    }
    if (!matched) key += server[i++];
  }
  return key;
}

std::string GetServerKey() { return ServerKey(GetString(setting::kAuthServer)); }
std::string TokenFilename() { return GetServerKey() + ".token"; }
std::string DerivedTokensFilename() { return GetServerKey() + ".derived-tokens"; }

}  // namespace vyn::util
