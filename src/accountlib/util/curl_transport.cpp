/*
 * Runs HTTP exchanges on one libcurl handle that is kept between calls. `RoundTrip` checks and
 * builds the header list first, then takes the mutex, resets the handle, sets every option afresh
 * and performs the transfer; meanwhile libcurl feeds `WriteHeader` and `WriteBody`, which fill
 * locals of that call. The mutex is held until the call returns, so exchanges on one transport run
 * one after another. An answer of any status is a result; errors come from a bad header, the size
 * cap or libcurl itself.
 */
#include "accountlib/util/curl_transport.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

#include "common/format/format.h"

namespace vyn::accountutil {
namespace {

// `curl_global_init` is not thread-safe in every libcurl build, so `call_once` makes transports
// constructed at the same time wait for a single initialisation.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The explicit length 3 keeps the NUL in the set, where a plain literal would end at it. A NUL
// counts as a break because the header line reaches libcurl as a C string and would be cut there.
bool HasLineBreak(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The body so far and its cap; a piece past the cap ends the exchange.
struct Body {
  CURL* curl = nullptr;
  std::string data;
  size_t max_size = 0;
  bool too_large = false;
};

size_t WriteBody(char* data, size_t size, size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  // The data held never exceeds the cap, so the subtraction cannot wrap. With a cap of 4999 and
  // 4000 bytes held, a piece of 999 still fits and one of 1000 is refused.
  if (size * n > body->max_size - body->data.size()) {
    body->too_large = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  if (body->data.empty()) {
    // An announced length is taken at once, so that a large body is not
    // copied again each time it outgrows its buffer.
    curl_off_t length = -1;
    // The length stays -1 when the server announces none, as with a chunked answer, and then
    // nothing is reserved. The comparison with the cap keeps an announced number from reserving
    // more than the cap allows.
    if (curl_easy_getinfo(body->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0 && static_cast<uint64_t>(length) <= body->max_size) {
      body->data.reserve(static_cast<size_t>(length));
    }
  }
  body->data.append(data, size * n);
  return size * n;
}

// Collects the header block of the final answer; a new status line (after
// an interim 100 answer) starts the block again.
size_t WriteHeader(char* data, size_t size, size_t n, void* user) {
  auto* response = static_cast<Response*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // When libcurl follows redirects itself, this also drops the headers of each redirect answer, so
  // that only those of the last answer remain.
  if (line.substr(0, 5) == "HTTP/") {
    *response = Response();
    const size_t blank = line.find(' ');
    std::string status = blank == std::string_view::npos ? "" : std::string(line.substr(blank + 1));
    const size_t first = status.find_first_not_of(' ');
    response->status = first == std::string::npos ? "" : status.substr(first);
    // `atoi` stops at the first character that is no digit: "404 Not Found" gives 404, and an
    // empty status gives 0.
    response->status_code = std::atoi(response->status.c_str());
    // HTTP/2 status lines carry no reason phrase; use the standard one.
    if (line.substr(0, 6) == "HTTP/2" && response->status.size() <= 3) {
      const std::string text = StandardStatusText(response->status_code);
      if (!text.empty()) response->status += " " + text;
    }
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    // The split is at the first colon, so a value may hold colons itself, as the URL in a
    // "Location" does.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    response->headers.Add(line.substr(0, colon), std::string(value));
  }
  // Lines that are ignored, such as the blank one that ends the block, must be reported as
  // consumed too; any other count makes libcurl abort the transfer.
  return size * n;
}

std::string NoProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return std::string(v) + "," + list;
  }
  return list;
}

}  // namespace

CurlTransport::CurlTransport(TransportOptions options) : options_(options) { GlobalInit(); }

CurlTransport::~CurlTransport() {
  if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Result<Response> CurlTransport::RoundTrip(const Request& request) {
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& [name, value] : request.headers.lines()) {
    if (HasLineBreak(name) || HasLineBreak(value) || name.empty()) {
      return errors::New(format::Sprintf("net/http: invalid header field for %q", name));
    }
    // "Name;" is how libcurl sends a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // Appending returns the head of the list. `release` gives up the old head first, so that
    // `reset` does not free nodes that are still part of the list.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // No "Expect: 100-continue" round trip before bodies.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));

  // A libcurl easy handle must not be used by two threads at once.
  std::lock_guard<std::mutex> lock(mu_);
  if (handle_ == nullptr) handle_ = curl_easy_init();
  CURL* curl = static_cast<CURL*>(handle_);
  if (curl == nullptr) return errors::New("could not initialise the HTTP client");
  // The reset clears all options, including pointers to the locals of the previous call, but keeps
  // open connections for reuse.
  curl_easy_reset(curl);

  Response response;
  Body body;
  body.curl = curl;
  body.max_size = options_.max_body_size;
  char error[CURL_ERROR_SIZE] = {0};
  const std::string no_proxy = NoProxyList();
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options_.protocols.c_str());
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, options_.protocols.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options_.max_redirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.ca_file.c_str());
  // Without this libcurl may use signals for timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options_.connect_timeout.count()));
  // There is no limit on the total time, so a large answer may take as long as it needs while
  // bytes keep coming.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stall_limit.count()));
  // A length announced past the cap is refused before the body comes.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_body_size));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

  const std::string& method = request.method;
  // These three methods send a body even when the request has none, so the server sees an explicit
  // length of 0. Another method, such as DELETE, sends one only when it is set.
  const bool sends_body = request.body.has_value() || method == "POST" || method == "PUT" ||
                          method == "PATCH";
  if (method == "GET" && !request.body) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    // Setting the post fields already selects POST; other methods need their name put in its
    // place.
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (sends_body) {
      const std::string& data = request.body ? *request.body : std::string();
      // The size must be set before the copy, because it tells libcurl how many bytes to take;
      // otherwise the body would end at its first NUL. The copy is needed since `data` is gone
      // before the transfer starts.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
      curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, data.c_str());
    }
  }

  const CURLcode rc = curl_easy_perform(curl);
  // libcurl does not copy the header list, which is freed on return while the handle lives on, so
  // the handle must let go of it.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  // This comes before the general check, because a stop by `WriteBody` shows up in `rc` only as a
  // write error. The second condition covers a length announced past the cap.
  if (body.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    return errors::New(format::Sprintf("the answer is larger than %d bytes", options_.max_body_size));
  }
  if (rc != CURLE_OK) {
    // The buffer holds the more detailed text, but libcurl may leave it empty; then the general
    // text for the code is used.
    return errors::New(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc)));
  }
  response.body = std::move(body.data);
  return response;
}

std::shared_ptr<Transport> DefaultTransport() {
  static std::shared_ptr<Transport> transport = std::make_shared<CurlTransport>();
  return transport;
}

}  // namespace vyn::accountutil
