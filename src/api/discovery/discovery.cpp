// Field tables of discovery.proto, the metadata getters and the
// registration of the schema file.
#include "api/discovery/discovery.h"

#include "codec/registry.h"

namespace vyn::discovery {

using codec::Builder;
using codec::MessageType;

// The file object is built on the first call and the same object is returned from then on. The
// Schema functions and the static registration below can therefore use it in any order during
// start-up, and the error values taken from it keep their identity.
const codec::SchemaFile& DiscoveryFile() {
  static const codec::SchemaFile file("discovery/discovery.proto", "discovery", "Discovery",
                                      codec::TextOrder::kFieldNumber, DiscoveryDescriptorSet());
  return file;
}

namespace {
// The value of member M when it is the one set, else the empty value.
template <class M, auto F>
auto MemberValue(const Metadata::Member& v) -> std::remove_cvref_t<decltype(std::declval<M>().*F)> {
  // get_if gives null when another member, or none, is set. The value is returned as a copy, so
  // the result does not depend on the entry's lifetime.
  if (const M* m = std::get_if<M>(&v)) return m->*F;
  // An empty string or vector, by the type of F. A member that is set but empty gives the same
  // result, so a caller who must tell the two apart looks at GetMetadata.
  return {};
}
}  // namespace

// The template arguments name the member struct and its field; the function argument is the
// variant, because inside the class `Metadata` means the data member.
std::string Metadata::GetGatewayID() const {
  return MemberValue<Metadata_GatewayID, &Metadata_GatewayID::GatewayID>(Metadata);
}
std::vector<uint8_t> Metadata::GetDevAddrPrefix() const {
  return MemberValue<Metadata_DevAddrPrefix, &Metadata_DevAddrPrefix::DevAddrPrefix>(Metadata);
}
std::string Metadata::GetAppID() const { return MemberValue<Metadata_AppID, &Metadata_AppID::AppID>(Metadata); }
std::vector<uint8_t> Metadata::GetAppEUI() const {
  return MemberValue<Metadata_AppEUI, &Metadata_AppEUI::AppEUI>(Metadata);
}

// The {0} is the message's index in the schema file. The member pointers and the table of numbers
// and names are paired by position, and both follow the order of the alternatives in
// Metadata::Member, so a new member has to be added at the same place in all three. The numbers
// identify members on the wire: GatewayID has 10, and 10 * 8 + 2 gives the key byte 0x52.
const MessageType& Metadata::Schema() {
  static const MessageType type =
      // Inside the class, the bare name is the member; the record is named
      // through its namespace.
      Builder<discovery::Metadata>(DiscoveryFile(), "discovery.Metadata", {0})
          .Oneof<&discovery::Metadata::Metadata, &Metadata_GatewayID::GatewayID, &Metadata_DevAddrPrefix::DevAddrPrefix,
                 &Metadata_AppID::AppID, &Metadata_AppEUI::AppEUI>("Metadata",
                                                                   {{10, "GatewayID", "Metadata_GatewayID"},
                                                                    {20, "DevAddrPrefix", "Metadata_DevAddrPrefix"},
                                                                    {30, "AppID", "Metadata_AppID"},
                                                                    {31, "AppEUI", "Metadata_AppEUI"}})
          .Build();
  return type;
}

// Field numbers are the wire identity and have gaps (6 to 11, 16 to 22), so a field must keep its
// number even when lines move. Metadata has 22: 22 * 8 + 2 = 178, written as the two bytes B2 01.
// The names appear in the text form and in decoding errors. With `pointer_elements` the list
// prints as `[]*Metadata{&Metadata{...},}`.
const MessageType& Announcement::Schema() {
  static const MessageType type = Builder<Announcement>(DiscoveryFile(), "discovery.Announcement", {1})
                                      .Field<&Announcement::ID>(1, "ID")
                                      .Field<&Announcement::ServiceName>(2, "ServiceName")
                                      .Field<&Announcement::ServiceVersion>(3, "ServiceVersion")
                                      .Field<&Announcement::Description>(4, "Description")
                                      .Field<&Announcement::Url>(5, "Url")
                                      .Field<&Announcement::Public>(6, "Public")
                                      .Field<&Announcement::NetAddress>(11, "NetAddress")
                                      .Field<&Announcement::PublicKey>(12, "PublicKey")
                                      .Field<&Announcement::Certificate>(13, "Certificate")
                                      .Field<&Announcement::ApiAddress>(14, "ApiAddress")
                                      .Field<&Announcement::MqttAddress>(15, "MqttAddress")
                                      .Field<&Announcement::AmqpAddress>(16, "AmqpAddress")
                                      .Field<&Announcement::Metadata>(22, "Metadata", {.pointer_elements = true})
                                      .Build();
  return type;
}

const MessageType& GetServiceRequest::Schema() {
  static const MessageType type = Builder<GetServiceRequest>(DiscoveryFile(), "discovery.GetServiceRequest", {2})
                                      .Field<&GetServiceRequest::ServiceName>(1, "ServiceName")
                                      .Build();
  return type;
}

// ID and ServiceName have the same numbers here as in Announcement.
const MessageType& GetRequest::Schema() {
  static const MessageType type = Builder<GetRequest>(DiscoveryFile(), "discovery.GetRequest", {3})
                                      .Field<&GetRequest::ID>(1, "ID")
                                      .Field<&GetRequest::ServiceName>(2, "ServiceName")
                                      .Build();
  return type;
}

// Metadata is a single record held by value and is written even without a member: key 12 * 8 + 2 =
// 0x62, then length 0, so an empty request encodes as 62 00.
const MessageType& MetadataRequest::Schema() {
  static const MessageType type = Builder<MetadataRequest>(DiscoveryFile(), "discovery.MetadataRequest", {4})
                                      .Field<&MetadataRequest::ID>(1, "ID")
                                      .Field<&MetadataRequest::ServiceName>(2, "ServiceName")
                                      .Field<&MetadataRequest::Metadata>(12, "Metadata")
                                      .Build();
  return type;
}

// Every element is written with its own key and length, so empty announcements still count: two of
// them give 0A 00 0A 00.
const MessageType& AnnouncementsResponse::Schema() {
  static const MessageType type =
      Builder<AnnouncementsResponse>(DiscoveryFile(), "discovery.AnnouncementsResponse", {5})
          .Field<&AnnouncementsResponse::Services>(1, "Services", {.pointer_elements = true})
          .Build();
  return type;
}

// Number 30 is also the number of AppID in a metadata entry; its key is 30 * 8 + 2 = 242, written
// as F2 01.
const MessageType& GetByAppIDRequest::Schema() {
  static const MessageType type = Builder<GetByAppIDRequest>(DiscoveryFile(), "discovery.GetByAppIDRequest", {6})
                                      .Field<&GetByAppIDRequest::AppID>(30, "AppID")
                                      .Build();
  return type;
}

// Uses 30, not the 10 that GatewayID has in a metadata entry. The same text therefore encodes to
// the same bytes as in GetByAppIDRequest, and only the method called tells the two requests apart.
const MessageType& GetByGatewayIDRequest::Schema() {
  static const MessageType type =
      Builder<GetByGatewayIDRequest>(DiscoveryFile(), "discovery.GetByGatewayIDRequest", {7})
          .Field<&GetByGatewayIDRequest::GatewayID>(30, "GatewayID")
          .Build();
  return type;
}

// The field is a fixed eight-byte type, unlike the byte list in Metadata_AppEUI, so decoding fails
// on any other length. A zero value is still written, as FA 01 08 and eight zero bytes.
const MessageType& GetByAppEUIRequest::Schema() {
  static const MessageType type = Builder<GetByAppEUIRequest>(DiscoveryFile(), "discovery.GetByAppEUIRequest", {8})
                                      .Field<&GetByAppEUIRequest::AppEUI>(31, "AppEUI")
                                      .Build();
  return type;
}

namespace {
// Registered in the order of the schema's own listing.
const codec::Registration kDiscovery([] {
  // The position of each message here equals the index its Schema function passes to the Builder,
  // from 0 for Metadata to 8 for GetByAppEUIRequest. Keep both in step when adding a message.
  return codec::Registry::Entries{
      &DiscoveryFile(),
      {},
      {&Metadata::Schema(), &Announcement::Schema(), &GetServiceRequest::Schema(), &GetRequest::Schema(),
       &MetadataRequest::Schema(), &AnnouncementsResponse::Schema(), &GetByAppIDRequest::Schema(),
       &GetByGatewayIDRequest::Schema(), &GetByAppEUIRequest::Schema()}};
});
}  // namespace

}  // namespace vyn::discovery
