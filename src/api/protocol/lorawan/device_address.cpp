// Field tables and the registration of device_address.proto, and the
// DevAddrManager client.
#include "api/protocol/lorawan/device_address.h"

#include "api/protocol/lorawan/lorawan.h"
#include "codec/grpc.h"
#include "codec/registry.h"
#include "common/grpc/rpc/call.h"

namespace vyn::protocol::lorawan {

// Describes the device-address messages to the codec, registers them, and implements the
// DevAddrManager client. Requests and replies pass through rpc::Call, which is given the reply
// type, the connection and the method path. The schema tables are function-local statics that
// share one file object, so their addresses can be handed to the registry. The client's only
// member is its connection.
const codec::SchemaFile& DeviceAddressFile() {
  static const codec::SchemaFile file("protocol/lorawan/device_address.proto", "lorawan", "DeviceAddress",
                                      codec::TextOrder::kDeclaration, LorawanDescriptorSet());
  return file;
}

const codec::MessageType& PrefixesRequest::Schema() {
  static const codec::MessageType type =
      codec::Builder<PrefixesRequest>(DeviceAddressFile(), "lorawan.PrefixesRequest", {0}).Build();
  return type;
}

const codec::MessageType& PrefixesResponse::Schema() {
  // The C++ vector holds its elements by value, while the text form prints the list as
  // []*PrefixesResponse_PrefixMapping; pointer_elements belongs to that pointer notation.
  static const codec::MessageType type =
      codec::Builder<PrefixesResponse>(DeviceAddressFile(), "lorawan.PrefixesResponse", {1})
          .Field<&PrefixesResponse::Prefixes>(1, "Prefixes", {.pointer_elements = true})
          .Build();
  return type;
}

const codec::MessageType& PrefixesResponse_PrefixMapping::Schema() {
  using M = PrefixesResponse_PrefixMapping;
  // The path {1, 0} means the first message nested in the file's second message. The schema name
  // therefore has a dot where the C++ type has an underscore.
  static const codec::MessageType type =
      codec::Builder<M>(DeviceAddressFile(), "lorawan.PrefixesResponse.PrefixMapping", {1, 0})
          .Field<&M::Prefix>(1, "Prefix")
          .Field<&M::Usage>(2, "Usage")
          .Build();
  return type;
}

const codec::MessageType& DevAddrRequest::Schema() {
  static const codec::MessageType type =
      codec::Builder<DevAddrRequest>(DeviceAddressFile(), "lorawan.DevAddrRequest", {2})
          .Field<&DevAddrRequest::Usage>(1, "Usage")
          .Build();
  return type;
}

const codec::MessageType& DevAddrResponse::Schema() {
  static const codec::MessageType type =
      codec::Builder<DevAddrResponse>(DeviceAddressFile(), "lorawan.DevAddrResponse", {3})
          .Field<&DevAddrResponse::DevAddr>(1, "DevAddr")
          .Build();
  return type;
}

namespace {

// The nested mapping needs its own entry beside its parent, and a new message must be added to
// this list as well as given a table.
const codec::Registration kDeviceAddress([] {
  return codec::Registry::Entries{
      &DeviceAddressFile(),
      {},
      {&PrefixesRequest::Schema(), &PrefixesResponse::Schema(), &PrefixesResponse_PrefixMapping::Schema(),
       &DevAddrRequest::Schema(), &DevAddrResponse::Schema()}};
});

// Both methods return the result of rpc::Call as it is, so a failed call reaches the caller with
// its error unchanged by this class.
class RPCDevAddrManagerClient final : public DevAddrManagerClient {
 public:
  explicit RPCDevAddrManagerClient(std::shared_ptr<rpc::Conn> cc) : cc_(std::move(cc)) {}

  Result<PrefixesResponse> GetPrefixes(const vynctx::Context& ctx, const PrefixesRequest& request,
                                       rpc::CallOptions options) override {
    // The path is the schema package and service, then the method; it must match the server's
    // service exactly or the call finds no method.
    return rpc::Call<PrefixesResponse>(*cc_, ctx, "/lorawan.DevAddrManager/GetPrefixes", request, options);
  }
  Result<DevAddrResponse> GetDevAddr(const vynctx::Context& ctx, const DevAddrRequest& request,
                                     rpc::CallOptions options) override {
    return rpc::Call<DevAddrResponse>(*cc_, ctx, "/lorawan.DevAddrManager/GetDevAddr", request, options);
  }

 private:
  // Shared ownership keeps the connection object alive as long as the client, even if the caller
  // drops its own pointer.
  std::shared_ptr<rpc::Conn> cc_;
};

}  // namespace

std::unique_ptr<DevAddrManagerClient> NewDevAddrManagerClient(std::shared_ptr<rpc::Conn> cc) {
  return std::make_unique<RPCDevAddrManagerClient>(std::move(cc));
}

}  // namespace vyn::protocol::lorawan
