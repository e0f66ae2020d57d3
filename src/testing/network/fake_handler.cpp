/*
 * Answers the rpcs of two gRPC services from a test's script. A macro stamps out one override per
 * rpc, which hands the call log, the server context, the rpc's name, the request and the reply to
 * Serve, along with a fallback that yields Unscripted for that name. Both services refer to the
 * one `calls` of their FakeHandler, and StartWith puts them on a single server.
 */
#include "testing/network/fake_handler.h"

namespace vyn::testing {

namespace {
using google::protobuf::Empty;
}  // namespace

// Every rpc of the schema, each one line: record, then answer from the script.
class FakeHandler::ApplicationManager final : public ::handler::ApplicationManager::Service {
 public:
  explicit ApplicationManager(CallLog& log) : log_(log) {}

// `#Name` turns the rpc's name into the string under which a test scripts it, and `override` makes
// a name or message type that the generated service lacks fail to compile.
#define VYN_FAKE_RPC(Name, Request, Reply)                                                  \
  grpc::Status Name(grpc::ServerContext* ctx, const Request* in, Reply* out) override {     \
    return Serve(log_, ctx, #Name, *in, out, [] { return Unscripted(#Name); });             \
  }
  VYN_FAKE_RPC(RegisterApplication, ::handler::ApplicationIdentifier, Empty)
  VYN_FAKE_RPC(GetApplication, ::handler::ApplicationIdentifier, ::handler::Application)
  VYN_FAKE_RPC(SetApplication, ::handler::Application, Empty)
  VYN_FAKE_RPC(DeleteApplication, ::handler::ApplicationIdentifier, Empty)
  VYN_FAKE_RPC(GetDevice, ::handler::DeviceIdentifier, ::handler::Device)
  VYN_FAKE_RPC(SetDevice, ::handler::Device, Empty)
  VYN_FAKE_RPC(DeleteDevice, ::handler::DeviceIdentifier, Empty)
  VYN_FAKE_RPC(GetDevicesForApplication, ::handler::ApplicationIdentifier, ::handler::DeviceList)
  VYN_FAKE_RPC(DryDownlink, ::handler::DryDownlinkMessage, ::handler::DryDownlinkResult)
  VYN_FAKE_RPC(DryUplink, ::handler::DryUplinkMessage, ::handler::DryUplinkResult)
  VYN_FAKE_RPC(SimulateUplink, ::handler::SimulatedUplinkMessage, Empty)

 private:
  CallLog& log_;
};

class FakeHandler::DevAddrManager final : public ::lorawan::DevAddrManager::Service {
 public:
  explicit DevAddrManager(CallLog& log) : log_(log) {}
  VYN_FAKE_RPC(GetPrefixes, ::lorawan::PrefixesRequest, ::lorawan::PrefixesResponse)
  VYN_FAKE_RPC(GetDevAddr, ::lorawan::DevAddrRequest, ::lorawan::DevAddrResponse)
#undef VYN_FAKE_RPC

 private:
  CallLog& log_;
};

// `calls` is declared ahead of the service pointers, so it is built before and destroyed after the
// services that refer to it.
FakeHandler::FakeHandler()
    : application_manager_(std::make_unique<ApplicationManager>(calls)),
      dev_addr_manager_(std::make_unique<DevAddrManager>(calls)) {}

// The server was given raw pointers to the services, so it goes first. Without a start this resets
// a null pointer and does nothing.
FakeHandler::~FakeHandler() { Stop(); }

void FakeHandler::Start() { StartWith(nullptr); }

void FakeHandler::StartTLS(const grpctest::KeyPair& tls) { StartWith(&tls); }

void FakeHandler::StartWith(const grpctest::KeyPair* tls) {
  server_ = std::make_unique<grpctest::TestServer>(
      std::vector<grpc::Service*>{application_manager_.get(), dev_addr_manager_.get()}, tls);
  // Kept as a copy so that Address still answers once Stop has destroyed the server.
  address_ = server_->Address();
}

void FakeHandler::Stop() { server_.reset(); }

::handler::DeviceList DeviceListOf(const std::vector<::handler::Device>& devices) {
  ::handler::DeviceList list;
  // add_devices appends an empty message and returns a pointer to it, which the assignment fills.
  for (const auto& d : devices) *list.add_devices() = d;
  return list;
}

}  // namespace vyn::testing
