// An in-process gRPC server for tests: the scriptable `Tester` service on
// 127.0.0.1 with a port the system picks, over plaintext or TLS.
//
//   grpctest::TesterService service;
//   service.unary = [](auto*, const vyntest::Echo& in, vyntest::Echo* out) { ...; return grpc::Status::OK; };
//   grpctest::TestServer server({&service});
//   ... dial server.Address() ...
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/grpc/grpctest/certs.h"
#include "tester.grpc.pb.h"

namespace vyn::grpctest {

using vyntest::Echo;

// The client metadata a server call received, "key=value", without the
// runtime's own keys; in the order received.
std::vector<std::string> ClientMetadata(const grpc::ServerContext* ctx);

// Each method runs its function when set, else the default:
// Unary echoes the text and the metadata and fails with `fail_code` when set;
// ServerStream sends `count` messages "text-i", then ends with `fail_code`;
// ClientStream answers the texts joined with ","; Bidi echoes every message
// until the client closes, ending with the `fail_code` of a message that has one.
class TesterService final : public vyntest::Tester::Service {
 public:
  std::function<grpc::Status(grpc::ServerContext*, const Echo&, Echo*)> unary;
  std::function<grpc::Status(grpc::ServerContext*, const Echo&, grpc::ServerWriter<Echo>*)> server_stream;
  std::function<grpc::Status(grpc::ServerContext*, grpc::ServerReader<Echo>*, Echo*)> client_stream;
  std::function<grpc::Status(grpc::ServerContext*, grpc::ServerReaderWriter<Echo, Echo>*)> bidi;

  std::atomic<int> unary_calls{0};
  std::atomic<int> server_stream_calls{0};
  std::atomic<int> client_stream_calls{0};
  std::atomic<int> bidi_calls{0};

  grpc::Status Unary(grpc::ServerContext* ctx, const Echo* in, Echo* out) override;
  grpc::Status ServerStream(grpc::ServerContext* ctx, const Echo* in, grpc::ServerWriter<Echo>* w) override;
  grpc::Status ClientStream(grpc::ServerContext* ctx, grpc::ServerReader<Echo>* r, Echo* out) override;
  grpc::Status Bidi(grpc::ServerContext* ctx, grpc::ServerReaderWriter<Echo, Echo>* s) override;
};

class TestServer {
 public:
  // Starts the services on 127.0.0.1 with a free port; with `tls`, over TLS
  // with that certificate. Aborts when the server cannot start.
  explicit TestServer(std::vector<grpc::Service*> services, const KeyPair* tls = nullptr);
  ~TestServer();

  // "127.0.0.1:<port>"
  std::string Address() const;
  int Port() const { return port_; }
  // Stops the server; calls in progress end at once.
  void Shutdown();

 private:
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

// A test server started on first use: a test scripts the service first, so
// that the server's threads, made afterwards, see the script (the runtime's
// own synchronisation is invisible to ThreadSanitizer).
class LazyServer {
 public:
  explicit LazyServer(grpc::Service* service) : service_(service) {}
  TestServer* operator->() {
    if (!server_) server_ = std::make_unique<TestServer>(std::vector<grpc::Service*>{service_});
    return server_.get();
  }
  // Stops and forgets the server.
  void Reset() { server_.reset(); }

 private:
  grpc::Service* service_;
  std::unique_ptr<TestServer> server_;
};

}  // namespace vyn::grpctest
