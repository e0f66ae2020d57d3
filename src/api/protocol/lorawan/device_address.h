// The device-address messages of device_address.proto and the client of
// the `DevAddrManager` service, through which a Handler hands out device
// addresses: `GetPrefixes` lists the prefixes it allocates from with the
// usages each serves, `GetDevAddr` asks for one new address that fits a
// list of usages.
//
//   Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialInsecure(handler);
//   std::unique_ptr<DevAddrManagerClient> client = NewDevAddrManagerClient(*conn);
//   DevAddrRequest req;  req.Usage = {"abp"};
//   Result<DevAddrResponse> resp = client->GetDevAddr(ctx, req);
//   resp->DevAddr ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codec/fields.h"
#include "common/grpc/rpc/conn.h"
#include "common/grpc/vynctx/context.h"
#include "core/types/devaddr.h"
#include "utils/errors/result.h"

namespace vyn::protocol::lorawan {

// device_address.proto and its error values, compared by identity.
const codec::SchemaFile& DeviceAddressFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthDeviceAddress() { return DeviceAddressFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowDeviceAddress() { return DeviceAddressFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupDeviceAddress() {
  return DeviceAddressFile().ErrUnexpectedEndOfGroup();
}

struct PrefixesRequest : codec::Record<PrefixesRequest> {
  static const codec::MessageType& Schema();
};

// One prefix ("26000000/24", a device-address prefix in text form) and the
// usages it serves.
struct PrefixesResponse_PrefixMapping : codec::Record<PrefixesResponse_PrefixMapping> {
  std::string Prefix;
  std::vector<std::string> Usage;

  const std::string& GetPrefix() const { return Prefix; }
  const std::vector<std::string>& GetUsage() const { return Usage; }
  static const codec::MessageType& Schema();
};

struct PrefixesResponse : codec::Record<PrefixesResponse> {
  std::vector<PrefixesResponse_PrefixMapping> Prefixes;

  const std::vector<PrefixesResponse_PrefixMapping>& GetPrefixes() const { return Prefixes; }
  static const codec::MessageType& Schema();
};

struct DevAddrRequest : codec::Record<DevAddrRequest> {
  std::vector<std::string> Usage;

  const std::vector<std::string>& GetUsage() const { return Usage; }
  static const codec::MessageType& Schema();
};

struct DevAddrResponse : codec::Record<DevAddrResponse> {
  types::DevAddr DevAddr;  // always written, also when zero
  static const codec::MessageType& Schema();
};

// The client of the service, as an interface so that callers can take a
// fake. Each call is one unary call with the caller's context (deadline,
// cancellation, metadata) and options; the client adds nothing. A failure
// (connection, deadline, the Handler's status, a reply that does not
// decode) returns no response and the call's error, converted only as far
// as the connection's interceptor chain converts it; nothing is retried.
class DevAddrManagerClient {
 public:
  virtual ~DevAddrManagerClient() = default;
  // "/lorawan.DevAddrManager/GetPrefixes"
  virtual Result<PrefixesResponse> GetPrefixes(const vynctx::Context& ctx, const PrefixesRequest& request,
                                               rpc::CallOptions options = {}) = 0;
  // "/lorawan.DevAddrManager/GetDevAddr"
  virtual Result<DevAddrResponse> GetDevAddr(const vynctx::Context& ctx, const DevAddrRequest& request,
                                             rpc::CallOptions options = {}) = 0;
};

// The client over one connection. It does not close the connection
// (whoever dialled it does), keeps no state between calls and may be used
// from several threads.
std::unique_ptr<DevAddrManagerClient> NewDevAddrManagerClient(std::shared_ptr<rpc::Conn> cc);

}  // namespace vyn::protocol::lorawan
