// The messages of discovery.proto: the announcement of a server component
// (`Announcement`, with its `Metadata` entries) and the requests and
// responses of the Discovery service. Every record has the codec's
// operations (Size, Marshal, Unmarshal, Equal, String, Reset, Descriptor)
// from `codec::Message`.
//
// The announcement's own operations (announcement.cpp) build the TLS
// settings for the component, dial it through the connection pool and
// collect its metadata by kind:
//
//   Result<std::shared_ptr<rpc::Conn>> conn = announcement.Dial();
//   for (const types::DevAddrPrefix& p : announcement.DevAddrPrefixes()) ...
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "codec/fields.h"
#include "common/grpc/rpc/conn.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "utils/errors/result.h"

namespace vyn::pool {
class Pool;
}

namespace vyn::discovery {

// The schema file discovery.proto and its error values, made once; the
// decoders return these very values, so callers may compare them by
// identity.
const codec::SchemaFile& DiscoveryFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthDiscovery() { return DiscoveryFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowDiscovery() { return DiscoveryFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupDiscovery() { return DiscoveryFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from discovery.proto at build time.
std::span<const uint8_t> DiscoveryDescriptorSet();

// The members of a metadata entry. The byte members are held as they
// arrive; only the announcement's collectors read them as identifiers.
struct Metadata_GatewayID {
  std::string GatewayID;
};
struct Metadata_DevAddrPrefix {
  std::vector<uint8_t> DevAddrPrefix;  // length byte, then 4 address bytes
};
struct Metadata_AppID {
  std::string AppID;
};
struct Metadata_AppEUI {
  std::vector<uint8_t> AppEUI;  // 8 bytes, most significant first
};

// One thing a component serves. A set member is always written, also when
// its text or byte list is empty.
struct Metadata : codec::Record<Metadata> {
  using Member = std::variant<std::monostate, Metadata_GatewayID, Metadata_DevAddrPrefix, Metadata_AppID,
                              Metadata_AppEUI>;
  Member Metadata;

  // The set member (std::monostate when none).
  const Member& GetMetadata() const { return Metadata; }
  // The member's value when that member is set, else empty.
  std::string GetGatewayID() const;
  std::vector<uint8_t> GetDevAddrPrefix() const;
  std::string GetAppID() const;
  std::vector<uint8_t> GetAppEUI() const;
  static const codec::MessageType& Schema();
};

// The Discovery server's record of one server component.
struct Announcement : codec::Record<Announcement> {
  std::string ID;
  std::string ServiceName;  // "router", "broker", "handler"
  std::string ServiceVersion;
  std::string Description;
  std::string Url;
  bool Public = false;
  std::string NetAddress;  // "host:port", several separated by ","
  std::string PublicKey;
  std::string Certificate;  // PEM; empty: the component speaks plaintext
  std::string ApiAddress;
  std::string MqttAddress;
  std::string AmqpAddress;
  std::vector<discovery::Metadata> Metadata;

  const std::string& GetID() const { return ID; }
  const std::string& GetServiceName() const { return ServiceName; }
  const std::string& GetServiceVersion() const { return ServiceVersion; }
  const std::string& GetDescription() const { return Description; }
  const std::string& GetUrl() const { return Url; }
  bool GetPublic() const { return Public; }
  const std::string& GetNetAddress() const { return NetAddress; }
  const std::string& GetPublicKey() const { return PublicKey; }
  const std::string& GetCertificate() const { return Certificate; }
  const std::string& GetApiAddress() const { return ApiAddress; }
  const std::string& GetMqttAddress() const { return MqttAddress; }
  const std::string& GetAmqpAddress() const { return AmqpAddress; }
  const std::vector<discovery::Metadata>& GetMetadata() const { return Metadata; }

  // The TLS settings for the component: none without a certificate. With
  // one: the server name is the host of the first address (empty when it
  // has no port) and the only trusted roots are the announced
  // certificates. Fails with "No address known for this component" when
  // there is no address, and with "Could not read component certificate"
  // when the text holds no certificate.
  Result<std::optional<rpc::TLSConfig>> GetTLSConfig() const;
  // TLS transport credentials from GetTLSConfig; when it gives no settings
  // (or fails), those of a default TLS client (the built-in roots).
  rpc::DialOption WithSecure() const;
  // Dials the first address through `pool` (the process-wide pool when
  // null): over TLS whenever a certificate is announced (trusting only it,
  // or the built-in roots when it cannot be read), in plaintext otherwise.
  // Fails with "No address known for this component" without dialling
  // when there is no address, and with "Announced address "<address>" is
  // not a host and port" when the first address, blanks around it aside,
  // is not a host and port (rpc::IsHostAndPort); otherwise returns the
  // pool's result. Does not wait for the connection.
  Result<std::shared_ptr<rpc::Conn>> Dial(pool::Pool* pool = nullptr) const;

  // Collectors, in metadata order: the non-empty application and gateway
  // IDs, and the prefixes and EUIs whose bytes decode (others are passed
  // over). Empty lists when nothing matches.
  std::vector<std::string> AppIDs() const;
  std::vector<std::string> GatewayIDs() const;
  std::vector<types::DevAddrPrefix> DevAddrPrefixes() const;
  std::vector<types::AppEUI> AppEUIs() const;

  static const codec::MessageType& Schema();
};

struct GetServiceRequest : codec::Record<GetServiceRequest> {
  std::string ServiceName;

  const std::string& GetServiceName() const { return ServiceName; }
  static const codec::MessageType& Schema();
};

struct GetRequest : codec::Record<GetRequest> {
  std::string ID;
  std::string ServiceName;

  const std::string& GetID() const { return ID; }
  const std::string& GetServiceName() const { return ServiceName; }
  static const codec::MessageType& Schema();
};

struct MetadataRequest : codec::Record<MetadataRequest> {
  std::string ID;
  std::string ServiceName;
  discovery::Metadata Metadata;  // always written, also without member

  const std::string& GetID() const { return ID; }
  const std::string& GetServiceName() const { return ServiceName; }
  discovery::Metadata GetMetadata() const { return Metadata; }
  static const codec::MessageType& Schema();
};

struct AnnouncementsResponse : codec::Record<AnnouncementsResponse> {
  std::vector<Announcement> Services;

  const std::vector<Announcement>& GetServices() const { return Services; }
  static const codec::MessageType& Schema();
};

struct GetByAppIDRequest : codec::Record<GetByAppIDRequest> {
  std::string AppID;

  const std::string& GetAppID() const { return AppID; }
  static const codec::MessageType& Schema();
};

struct GetByGatewayIDRequest : codec::Record<GetByGatewayIDRequest> {
  std::string GatewayID;

  const std::string& GetGatewayID() const { return GatewayID; }
  static const codec::MessageType& Schema();
};

struct GetByAppEUIRequest : codec::Record<GetByAppEUIRequest> {
  types::AppEUI AppEUI;  // always written, also when zero

  const types::AppEUI& GetAppEUI() const { return AppEUI; }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::discovery
