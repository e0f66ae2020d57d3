// A fake Handler for black-box tests: the services ApplicationManager and
// DevAddrManager on one server, each rpc recorded in `calls` (method,
// metadata such as "token" and "id", decoded request) and answered from the
// test's script. A method without script answers UNIMPLEMENTED "no answer
// scripted for <rpc>", so a test states every answer it relies on.
//
//   FakeHandler handler;
//   handler.calls.On("GetDevice", Answer::Reply(device));
//   handler.Start();                                   // or StartTLS(cert)
//   ... announce handler.Address() ...
//
// Protoc's classes and service stubs of our own handler.proto and
// device_address.proto, so the fake shares nothing with the tool's codec.
// Script before `Start`, or at least before the calls (the server's threads
// then see the script through the log's lock).
#pragma once

#include <memory>
#include <string>

#include "common/grpc/grpctest/certs.h"
#include "common/grpc/grpctest/server.h"
#include "handler/handler.grpc.pb.h"
#include "protocol/lorawan/device_address.grpc.pb.h"
#include "testing/network/calls.h"

namespace vyn::testing {

class FakeHandler {
 public:
  FakeHandler();
  ~FakeHandler();

  // Starts serving on 127.0.0.1 with a free port, in plaintext or over TLS
  // with that key pair. Once only.
  void Start();
  void StartTLS(const grpctest::KeyPair& tls);
  // Stops serving: later calls find nobody listening.
  void Stop();

  // "127.0.0.1:<port>" of the last start (kept after Stop); empty before.
  const std::string& Address() const { return address_; }

  CallLog calls;

 private:
  void StartWith(const grpctest::KeyPair* tls);

  class ApplicationManager;
  class DevAddrManager;
  std::unique_ptr<ApplicationManager> application_manager_;
  std::unique_ptr<DevAddrManager> dev_addr_manager_;
  std::unique_ptr<grpctest::TestServer> server_;
  std::string address_;
};

// The reply of GetDevicesForApplication holding these devices in order.
::handler::DeviceList DeviceListOf(const std::vector<::handler::Device>& devices);

}  // namespace vyn::testing
