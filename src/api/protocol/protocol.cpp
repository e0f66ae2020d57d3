// The field tables of the four protocol wrappers and the registration of
// protocol.proto. The wrappers differ only in their names and their inner
// record, so one table serves all four.
// GCC's sanitizer builds misreport the clearing of a oneof with a single
// member (a move from an empty variant) as a read of uninitialised memory.
// The warning arises inside the standard headers, so it is silenced for
// the whole file, before they are read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "api/protocol/protocol.h"

#include "codec/registry.h"

namespace vyn::protocol {

const codec::SchemaFile& ProtocolFile() {
  static const codec::SchemaFile file("protocol/protocol.proto", "protocol", "Protocol",
                                      codec::TextOrder::kFieldNumber, ProtocolDescriptorSet());
  return file;
}

namespace {

// One field: the oneof `Protocol` with its LoRaWAN member, field 1.
template <class W>
codec::MessageType WrapperTable(std::string full_name, int index, std::string member_class) {
  return codec::Builder<W>(ProtocolFile(), std::move(full_name), {index})
      .template Oneof<&W::Protocol, &W::Member::LoRaWAN>("Protocol", {{1, "LoRaWAN", std::move(member_class)}})
      .Build();
}

}  // namespace

const codec::MessageType& Message::Schema() {
  static const codec::MessageType type = WrapperTable<Message>("protocol.Message", 0, "Message_LoRaWAN");
  return type;
}

const codec::MessageType& RxMetadata::Schema() {
  static const codec::MessageType type = WrapperTable<RxMetadata>("protocol.RxMetadata", 1, "RxMetadata_LoRaWAN");
  return type;
}

const codec::MessageType& TxConfiguration::Schema() {
  static const codec::MessageType type =
      WrapperTable<TxConfiguration>("protocol.TxConfiguration", 2, "TxConfiguration_LoRaWAN");
  return type;
}

const codec::MessageType& ActivationMetadata::Schema() {
  static const codec::MessageType type =
      WrapperTable<ActivationMetadata>("protocol.ActivationMetadata", 3, "ActivationMetadata_LoRaWAN");
  return type;
}

lorawan::Message& Message::InitLoRaWAN() {
  return Protocol.emplace<Member>().LoRaWAN.emplace();
}

namespace {
const codec::Registration kProtocol([] {
  return codec::Registry::Entries{
      &ProtocolFile(),
      {},
      {&Message::Schema(), &RxMetadata::Schema(), &TxConfiguration::Schema(), &ActivationMetadata::Schema()}};
});
}  // namespace

}  // namespace vyn::protocol
