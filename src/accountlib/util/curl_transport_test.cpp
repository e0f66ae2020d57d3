/*
 * Checks the cap on the answer size against a local server, on both sides of the limit and for
 * both ways to send a body. With an announced length libcurl can refuse the answer up front; in
 * chunks `WriteBody` has to count what arrives. The server runs on its own thread for the length
 * of the test.
 */
#include "accountlib/util/curl_transport.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vyn::accountutil {
namespace {

// A plain HTTP server on 127.0.0.1 with one answer of `size` bytes, sent
// with its length (/whole) or in chunks without it (/chunked).
class BigAnswerServer {
 public:
  explicit BigAnswerServer(size_t size) : body_(size, 'x') {
    server_.Get("/whole", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(body_, "application/json");
    });
    server_.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
      // The provider is called again with a growing offset until `done`: 5000 bytes go out in
      // pieces of up to 1000, and the call at offset 5000 ends the answer.
      response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
        if (offset < body_.size()) {
          sink.write(body_.data() + offset, std::min<size_t>(1000, body_.size() - offset));
        } else {
          sink.done();
        }
        return true;
      });
    });
    // Binding before the thread starts makes the port known to `URL`.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bounded, so that a server that cannot start fails the test.
    for (int k = 0; !server_.is_running() && k < 10000; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~BigAnswerServer() {
    // The thread returns from listening only once the server is stopped, so joining first would
    // wait forever.
    server_.stop();
    thread_.join();
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(CurlTransport, AnswersPastTheCapAreRefused) {
  BigAnswerServer server(5000);
  for (const char* path : {"/whole", "/chunked"}) {
    SCOPED_TRACE(path);
    Request request;
    request.method = "GET";
    request.url = server.URL(path);
    TransportOptions small;
    // One byte below the body's size; together with the cap of 5000 below, this pins the limit as
    // inclusive.
    small.max_body_size = 4999;
    EXPECT_EQ(CurlTransport(small).RoundTrip(request).error().Text(), "the answer is larger than 4999 bytes");
    TransportOptions exact;
    exact.max_body_size = 5000;
    Result<Response> whole = CurlTransport(exact).RoundTrip(request);
    ASSERT_TRUE(whole.ok()) << whole.error().Text();
    EXPECT_EQ(whole->body.size(), 5000u);
  }
}

TEST(CurlTransport, TheDefaultCapIsFarAboveRealAnswers) {
  EXPECT_EQ(TransportOptions().max_body_size, size_t(64) << 20);
}

}  // namespace
}  // namespace vyn::accountutil
