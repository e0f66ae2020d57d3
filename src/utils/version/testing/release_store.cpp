/*
 * Runs an HTTPS server on its own thread and answers GET requests from tables that the tests fill,
 * with one mutex between the two sides. The handler looks for a stalled path first, then a chunked
 * body, a redirect and a plain file, so an earlier kind hides a later one. Construction makes the
 * certificate, binds the port and waits until the server runs; destruction must wake stalled
 * handlers before it stops the server. Temporary directories, file helpers and a mute TCP port
 * complete the set.
 */
#include "utils/version/testing/release_store.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/format/format.h"

namespace vyn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vyn-version-XXXXXX").string();
  // `mkdtemp` overwrites the trailing X characters in place, which is why `pattern` is a mutable
  // string and is read again afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileText(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

ReleaseStore::ReleaseStore() {
  ca_file_ = dir_ / "cert.pem";
  std::string key = dir_ / "key.pem";
  // The certificate is self-signed, so one file serves both as the server's certificate and as the
  // CA file. Clients connect by address, hence the subjectAltName entry of type IP.
  std::string command = format::Sprintf(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout %s -out %s "
      ">/dev/null 2>&1",
      key, ca_file_);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");

  server_ = std::make_unique<httplib::SSLServer>(ca_file_.c_str(), key.c_str());
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    // Counted before the tables are consulted, so stalled and 404 requests are included.
    ++requests_;
    std::unique_lock lock(mutex_);
    if (stalled_.count(request.path)) {
      // Waiting releases the mutex, so other requests and calls such as `Serve` go on while this
      // one hangs.
      released_.wait(lock, [this] { return closing_; });
      return;
    }
    if (auto chunked = chunked_.find(request.path); chunked != chunked_.end()) {
      // The provider runs after this handler has returned and dropped the lock, so it holds its
      // own copy of the body.
      response.set_chunked_content_provider(
          "application/octet-stream", [body = chunked->second](size_t offset, httplib::DataSink& sink) {
            // `offset` is the number of bytes already written. A body of 10000 bytes goes out as
            // 4096, 4096 and 1808, and the fourth call ends the stream.
            if (offset < body.size()) {
              sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
      return;
    }
    if (auto moved = redirects_.find(request.path); moved != redirects_.end()) {
      response.status = 302;
      response.set_header("Location", moved->second);
      return;
    }
    auto it = files_.find(request.path);
    if (it == files_.end()) {
      response.status = 404;
      response.set_content("404 page not found\n", "text/plain");
      return;
    }
    response.status = it->second.first;
    response.set_content(it->second.second, "application/octet-stream");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("could not bind the test server");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Bounded, so that a server that cannot start fails the test instead of
  // hanging it.
  for (int k = 0; !server_->is_running(); ++k) {
    if (k == 10000) throw std::runtime_error("the test server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ReleaseStore::~ReleaseStore() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a handler cannot check the flag, miss the notification and then sleep
    // for good. A handler left waiting would keep `join` from returning.
    closing_ = true;
  }
  released_.notify_all();
  server_->stop();
  thread_.join();
}

void ReleaseStore::Serve(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  // The handler prefers chunked bodies, so an old one would hide the new answer. A redirect or
  // stall set for the path stays in force.
  chunked_.erase(path);
  files_[path] = {status, std::move(body)};
}

void ReleaseStore::Redirect(const std::string& path, std::string location) {
  std::lock_guard lock(mutex_);
  redirects_[path] = std::move(location);
}

std::string ReleaseStore::URL(const std::string& path) const { return "https://" + host() + path; }

void ReleaseStore::ServeChunked(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
  chunked_[path] = std::move(body);
}

void ReleaseStore::Stall(const std::string& path) {
  std::lock_guard lock(mutex_);
  stalled_.insert(path);
}

// Listens but never calls `accept`: the kernel completes connections into the backlog, so a client
// connects and then waits for bytes.
SilentServer::SilentServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system choose a free one; `getsockname` then writes the
  // chosen port back into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("could not open the silent server");
  }
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { ::close(fd_); }

std::string SilentServer::host() const { return format::Sprintf("127.0.0.1:%d", port_); }

std::string ReleaseStore::host() const { return format::Sprintf("127.0.0.1:%d", port_); }

version::Store ReleaseStore::store() const { return version::Store{host(), ca_file_}; }

}  // namespace vyn::testing
