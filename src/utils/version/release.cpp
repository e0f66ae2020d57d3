/*
 * Asks a release store for a branch's info text or program archive over https and turns the answer
 * into an Info or the bytes of the program. Both requests build their URL from the store's address
 * and the branch and pass through Fetch with their own size cap, so connection and status errors
 * read alike in both. The archive meets its optional checksum before ReadMember unpacks it, so
 * bytes with a different digest are not parsed.
 */
#include "utils/version/release.h"

#include <openssl/evp.h>

#include "accountlib/util/curl_transport.h"
#include "common/format/format.h"
#include "utils/ascii/ascii.h"
#include "utils/hex/hex.h"
#include "utils/version/archive.h"
#include "utils/version/build_info.h"

namespace vyn::version {
namespace {

// One GET of `url`: https only, also on redirects, the server's certificate
// always verified (against `ca_file` when the store names one).
Result<std::string> Fetch(const Store& store, const std::string& url, size_t max_size) {
  accountutil::TransportOptions options;
  options.protocols = "https";
  options.ca_file = store.ca_file;
  options.connect_timeout = store.connect_timeout;
  options.stall_limit = store.stall_limit;
  options.max_body_size = max_size;
  // Ten redirects may be followed, so one call can send up to eleven requests.
  options.max_redirects = 10;
  accountutil::Request request;
  request.method = "GET";
  request.url = url;
  request.headers.Set("User-Agent", "vynctl/" + Build().version);
  auto response = accountutil::CurlTransport(options).RoundTrip(request);
  if (!response.ok()) return errors::New(format::Sprintf("Get %q: %s", url, response.error().Text()));
  if (response->status_code != 200) {
    return errors::New(format::Sprintf("Status %d was not OK", response->status_code));
  }
  return std::move(response->body);
}

// Gives an empty string when the digest cannot be computed. GetLatest compares that with a
// non-empty checksum, so such a failure refuses the archive.
std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return hex::Encode(std::span<const uint8_t>(digest, length));
}

}  // namespace

std::string_view OSName() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

// Decided when compiling, not when running: a 32-bit x86 build on a 64-bit machine still asks for
// the 386 archive.
std::string_view ArchName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

std::string ArchiveName(std::string_view name) {
  return format::Sprintf("%s-%s-%s%s", name, OSName(), ArchName(), "");
}

Result<Info> GetLatestInfo(const Store& store, const std::string& branch) {
  auto body = Fetch(store, format::Sprintf("https://%s/%s/info", store.Address(), branch),
                    store.max_info_size);
  if (!body.ok()) return body.error();
  return ParseInfo(*body);
}

Result<std::string> GetLatest(const Store& store, const std::string& branch,
                              const std::string& name, const std::string& sha256) {
  // The one name serves both the URL and the member looked up inside the archive, so the two have
  // to agree on the store.
  std::string archive_name = ArchiveName(name);
  auto body = Fetch(store, format::Sprintf("https://%s/%s/%s.tar.gz", store.Address(), branch,
                                           archive_name),
                    store.max_archive_size);
  if (!body.ok()) return body.error();
  if (!sha256.empty()) {
    std::string actual = Sha256Hex(*body);
    if (actual != ascii::ToLower(sha256)) {
      return errors::New(format::Sprintf("archive checksum %s does not match %s", actual, sha256));
    }
  }
  return ReadMember(*body, archive_name);
}

}  // namespace vyn::version
