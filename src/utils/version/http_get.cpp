/*
 * Performs one blocking GET with a libcurl handle of its own per call. HTTPGet sets the options,
 * and during curl_easy_perform libcurl passes the body piece by piece to Append, which gathers it
 * in a Body on HTTPGet's stack. Append can only stop the transfer, so it leaves a flag in the Body
 * from which HTTPGet afterwards tells an oversized answer from other failures.
 */
#include "utils/version/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "common/format/format.h"
#include "utils/version/build_info.h"

namespace vyn::version {
namespace {

// The body so far and its cap; a piece past the cap ends the transfer.
struct Body {
  std::string data;
  size_t max_size = 0;
  bool too_large = false;
};

// libcurl takes a return value other than the number of bytes offered as a failure. The data never
// exceeds max_size, so the subtraction cannot wrap: with a cap of 1048576 and 1040000 bytes held,
// 8576 more fit and a piece of 16384 is refused whole.
size_t Append(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  const size_t n = size * count;
  if (n > body->max_size - body->data.size()) {
    body->too_large = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  body->data.append(data, n);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

Result<Response> HTTPGet(const std::string& url, const GetOptions& options) {
  // curl_global_init is not thread-safe; do it once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  auto fail = [&url](std::string_view reason) {
    return errors::New(format::Sprintf("Get %q: %s", url, reason));
  };
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail("could not start the HTTP client");

  Response response;
  // Starts out empty so that the check after the transfer can tell whether libcurl wrote a
  // message.
  char message[CURL_ERROR_SIZE] = {};
  std::string agent = "vynctl/" + Build().version;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl require that the certificate names the requested host; VERIFYPEER
  // alone checks only the chain.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  // curl_easy_setopt is variadic and reads a long for this option, so the count must be cast; the
  // L suffixes serve the same purpose.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // Together with the time below this gives up on a stalled transfer only. No limit on the total
  // time is set, so a slow download that keeps moving may finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
  // A length announced past the cap is refused before the body comes.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_size));
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
  Body body;
  body.max_size = options.max_body_size;
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);

  CURLcode rc = curl_easy_perform(c);
  // Tested before the general failure, because a stop by Append comes back as a plain write error.
  // The second condition covers a length announced in advance, where Append may not have run at
  // all.
  if (body.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    return fail(format::Sprintf("the answer is larger than %d bytes", options.max_body_size));
  }
  if (rc != CURLE_OK) return fail(message[0] ? message : curl_easy_strerror(rc));
  response.body = std::move(body.data);
  // An HTTP status such as 404 is no transfer error here, so it reaches the caller with its body.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace vyn::version
