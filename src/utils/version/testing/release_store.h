// Test helper: a real HTTPS release store on 127.0.0.1 with a certificate
// made for the test, and the temporary directories the tests work in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "utils/version/release.h"

namespace httplib {
class SSLServer;
}

namespace vyn::testing {

// A fresh directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read. Writes a whole file.
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& content);

// An HTTPS server on 127.0.0.1 (a free port) whose certificate is trusted
// through the store's CA file only.
class ReleaseStore {
 public:
  ReleaseStore();
  ~ReleaseStore();

  // Answers GET `path` (e.g. "/release/main/info") with `status` and `body`.
  // Paths not served answer 404.
  void Serve(const std::string& path, int status, std::string body);
  // Answers GET `path` with "302 Found" and the "Location" `location`.
  void Redirect(const std::string& path, std::string location);
  // As `Serve`, but sent in chunks without announcing the length.
  void ServeChunked(const std::string& path, std::string body);
  // Accepts requests for `path` and never answers them (until the store
  // goes away).
  void Stall(const std::string& path);
  // The number of requests the server has received.
  int requests() const { return requests_; }

  // The store settings that reach this server and trust its certificate.
  version::Store store() const;
  // The server's certificate (a PEM file).
  const std::string& ca_file() const { return ca_file_; }
  std::string host() const;
  // "https://<host><path>".
  std::string URL(const std::string& path) const;

 private:
  TempDir dir_;
  std::string ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> files_;
  std::map<std::string, std::string> chunked_;
  std::map<std::string, std::string> redirects_;
  std::set<std::string> stalled_;
  std::condition_variable released_;
  bool closing_ = false;
};

// A TCP port on 127.0.0.1 that takes connections and never says a word: a
// TLS client waits there for the server's greeting.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  std::string host() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vyn::testing
