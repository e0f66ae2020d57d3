// The protocol wrappers of protocol.proto: a network message (`Message`),
// its receive metadata (`RxMetadata`), transmit settings
// (`TxConfiguration`) and activation data (`ActivationMetadata`), each able
// to carry a body of one radio protocol. The only protocol is LoRaWAN: each
// wrapper's oneof `Protocol` is unset or holds its one member
// (`Message_LoRaWAN`...), whose `LoRaWAN` is the namesake record of package
// lorawan, or absent.
//
//   protocol::Message m;
//   m.InitLoRaWAN().MHDR.MType = lorawan::MType::UNCONFIRMED_UP;
//   m.Marshal() == {0x0A, 0x04, 0x0A, 0x02, 0x08, 0x02}
//   m.GetLoRaWAN()->GetMType() == lorawan::MType::UNCONFIRMED_UP
//
// Every wrapper has the codec's operations (Size, Marshal, Unmarshal, Equal,
// String, Reset, Descriptor) from `codec::Message`; a member is encoded,
// compared and printed through its wrapper. A member whose record is absent
// writes nothing, so it decodes back as an unset oneof. Decoding a LoRaWAN
// record replaces the member whole: a later record does not merge into an
// earlier one.
#pragma once

#include <span>
#include <variant>

#include "api/protocol/lorawan/lorawan.h"
#include "api/validation.h"
#include "codec/fields.h"

namespace vyn::protocol {

// The schema file protocol.proto and its error values, made once; the
// decoders return these very values, so callers may compare them by
// identity.
const codec::SchemaFile& ProtocolFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthProtocol() { return ProtocolFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowProtocol() { return ProtocolFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupProtocol() { return ProtocolFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from protocol.proto at build time.
std::span<const uint8_t> ProtocolDescriptorSet();

// The LoRaWAN member of a wrapper's oneof. A plain record: it offers
// `Validate` without deriving from `api::Validator`, which is all that
// `api::Validate` and `api::NotNilAndValid` look for.
template <class Inner>
struct LoRaWANMember {
  codec::Owned<Inner> LoRaWAN;

  // The inner record's validation (validation.cpp): unchanged for a
  // message, transmit settings and activation data; receive metadata
  // reports ("LoRaWAN", <inner error's text>). An absent record gives
  // ("LoRaWAN", "can not be empty").
  errors::Error Validate() const;
};

using Message_LoRaWAN = LoRaWANMember<lorawan::Message>;
using RxMetadata_LoRaWAN = LoRaWANMember<lorawan::Metadata>;
using TxConfiguration_LoRaWAN = LoRaWANMember<lorawan::TxConfiguration>;
using ActivationMetadata_LoRaWAN = LoRaWANMember<lorawan::ActivationMetadata>;

// What the four wrappers share; `Self` is the wrapper class.
template <class Self, class Inner>
struct Wrapper : codec::Record<Self>, api::Validator {
  using Member = LoRaWANMember<Inner>;
  using IsProtocol = std::variant<std::monostate, Member>;

  IsProtocol Protocol;

  // The oneof.
  const IsProtocol& GetProtocol() const { return Protocol; }
  // The inner record when the LoRaWAN member is set and holds one, else
  // null.
  Inner* GetLoRaWAN() const {
    const Member* m = std::get_if<Member>(&Protocol);
    return m ? m->LoRaWAN.get() : nullptr;
  }

  // No member gives ("Protocol", "can not be empty"); a member that fails
  // its validation gives ("Protocol", <its error's text>), except in
  // TxConfiguration, which returns the member's error unchanged
  // (validation.cpp).
  errors::Error Validate() const override;
};

struct Message : Wrapper<Message, lorawan::Message> {
  // Sets the oneof to a new member holding a new, empty LoRaWAN message and
  // returns that message; whatever member was set before is dropped.
  lorawan::Message& InitLoRaWAN();
  static const codec::MessageType& Schema();
};

struct RxMetadata : Wrapper<RxMetadata, lorawan::Metadata> {
  static const codec::MessageType& Schema();
};

struct TxConfiguration : Wrapper<TxConfiguration, lorawan::TxConfiguration> {
  static const codec::MessageType& Schema();
};

struct ActivationMetadata : Wrapper<ActivationMetadata, lorawan::ActivationMetadata> {
  static const codec::MessageType& Schema();
};

// The inner record of a wrapper that may be absent: null for an absent
// wrapper.
template <class W>
auto GetLoRaWAN(const W* wrapper) -> decltype(wrapper->GetLoRaWAN()) {
  return wrapper ? wrapper->GetLoRaWAN() : nullptr;
}

}  // namespace vyn::protocol
