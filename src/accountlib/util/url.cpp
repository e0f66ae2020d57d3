/*
 * Parses, resolves and compares URLs through libcurl's URL API, and percent-encodes text for paths
 * and queries. Parse yields an owned handle, OriginOf reads scheme, host and port from it, and the
 * public URL functions build on these two. The two encoders share Escape and need no handle.
 */
#include "accountlib/util/url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "common/format/format.h"
#include "utils/ascii/ascii.h"

namespace vyn::accountutil {
namespace {

struct URLDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using URLHandle = std::unique_ptr<CURLU, URLDeleter>;

// Owns a string allocated by curl_url_get. curl_free accepts null, so a get that stored nothing
// needs no special case.
struct CurlString {
  char* s = nullptr;
  ~CurlString() { curl_free(s); }
};

Error ParseError(std::string_view url, CURLUcode code) {
  return errors::New(format::Sprintf("parse %q: %s", std::string(url), curl_url_strerror(code)));
}

// An absent part and a failed get both come back as an empty string.
std::string Part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  CurlString out;
  if (curl_url_get(u, part, &out.s, flags) != CURLUE_OK || out.s == nullptr) return "";
  return out.s;
}

Result<Origin> OriginOf(CURLU* u, std::string_view url) {
  Origin o;
  o.scheme = ascii::ToLower(Part(u, CURLUPART_SCHEME));
  if (o.scheme != "http" && o.scheme != "https") {
    return errors::New(format::Sprintf("unsupported protocol scheme %q", o.scheme));
  }
  o.host = ascii::ToLower(Part(u, CURLUPART_HOST));
  if (o.host.empty()) return errors::New(format::Sprintf("parse %q: no host in URL", std::string(url)));
  o.port = Part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return o;
}

Result<URLHandle> Parse(std::string_view url) {
  URLHandle u(curl_url());
  if (!u) return errors::New("out of memory");
  const std::string text(url);
  // Other schemes are let through here so that OriginOf can reject them with its own message.
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return ParseError(url, rc);
  return u;
}

// Takes an unsigned char because std::isalnum is undefined for negative values other than EOF.
bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Escape(std::string_view s, bool dots, bool plus_for_blank) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (plus_for_blank && c == ' ') {
      out += '+';
    } else if (Unreserved(c) && !(dots && c == '.')) {
      out += ch;
    } else {
      // The high four bits come first: '/' is 0x2F and becomes %2F.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

Result<Origin> ParseOrigin(std::string_view url) {
  Result<URLHandle> u = Parse(url);
  if (!u.ok()) return u.error();
  return OriginOf(u->get(), url);
}

Result<std::string> ResolveReference(std::string_view base, std::string_view reference) {
  Result<URLHandle> u = Parse(base);
  if (!u.ok()) return u.error();
  const std::string ref(reference);
  // Setting a URL on a handle that already holds one makes libcurl resolve a relative reference
  // against it.
  const CURLUcode rc =
      curl_url_set(u->get(), CURLUPART_URL, ref.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (rc != CURLUE_OK) return ParseError(reference, rc);
  // The origin is checked after resolving, since an absolute reference can bring in a different
  // scheme.
  Result<Origin> origin = OriginOf(u->get(), reference);
  if (!origin.ok()) return origin.error();
  return Part(u->get(), CURLUPART_URL);
}

bool SameOrigin(std::string_view a, std::string_view b) {
  Result<Origin> oa = ParseOrigin(a);
  Result<Origin> ob = ParseOrigin(b);
  return oa.ok() && ob.ok() && *oa == *ob;
}

std::string EscapePathSegment(std::string_view segment) {
  const bool only_dots =
      !segment.empty() && segment.find_first_not_of('.') == std::string_view::npos;
  return Escape(segment, only_dots, false);
}

std::string QueryEscape(std::string_view value) { return Escape(value, false, true); }

}  // namespace vyn::accountutil
