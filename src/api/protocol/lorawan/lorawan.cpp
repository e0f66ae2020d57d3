// Field tables, enumerations and the registration of lorawan.proto.
#include "api/protocol/lorawan/lorawan.h"

#include "codec/registry.h"

namespace vyn::protocol::lorawan {

using codec::Builder;
using codec::MessageType;

// Describes the LoRaWAN records and enumerations to the codec as static tables that drive
// encoding, decoding and text output. One schema file object is the root, and the enum and message
// types point back to it. Builders tie a field number and a name to a struct member; the numbers
// are the wire format, the names serve text forms and error messages. Tables are built on first
// use, and the registration at the end hands their addresses to the codec's registry.
const codec::SchemaFile& LorawanFile() {
  // A function-local static is initialised once, on the first call, so it is ready whichever
  // static initialiser asks first. Its address has to stay fixed because the types below store it.
  static const codec::SchemaFile file("protocol/lorawan/lorawan.proto", "lorawan", "Lorawan",
                                      codec::TextOrder::kDeclaration, LorawanDescriptorSet());
  return file;
}

// Only the argument's type matters: it picks the overload, and the value is ignored. `{0}` is the
// enum's position among the schema's enums, which are counted separately from the messages.
const codec::EnumType& EnumTypeOf(Modulation) {
  static const codec::EnumType type{&LorawanFile(), "lorawan.Modulation", {0}, {{0, "LORA"}, {1, "FSK"}}};
  return type;
}

const codec::EnumType& EnumTypeOf(FrequencyPlan) {
  // Rows follow the declaration order, so 61 and 62 stand between 6 and 7. They must agree with
  // the enum class in the header by hand, since nothing here compares the two.
  static const codec::EnumType type{&LorawanFile(),
                                    "lorawan.FrequencyPlan",
                                    {1},
                                    {{0, "EU_863_870"},
                                     {1, "US_902_928"},
                                     {2, "CN_779_787"},
                                     {3, "EU_433"},
                                     {4, "AU_915_928"},
                                     {5, "CN_470_510"},
                                     {6, "AS_923"},
                                     {61, "AS_920_923"},
                                     {62, "AS_923_925"},
                                     {7, "KR_920_923"},
                                     {8, "IN_865_867"},
                                     {9, "RU_864_870"}}};
  return type;
}

const codec::EnumType& EnumTypeOf(Major) {
  static const codec::EnumType type{&LorawanFile(), "lorawan.Major", {2}, {{0, "LORAWAN_R1"}}};
  return type;
}

const codec::EnumType& EnumTypeOf(MType) {
  static const codec::EnumType type{&LorawanFile(),
                                    "lorawan.MType",
                                    {3},
                                    {{0, "JOIN_REQUEST"},
                                     {1, "JOIN_ACCEPT"},
                                     {2, "UNCONFIRMED_UP"},
                                     {3, "UNCONFIRMED_DOWN"},
                                     {4, "CONFIRMED_UP"},
                                     {5, "CONFIRMED_DOWN"}}};
  return type;
}

namespace {

// The map sorts by number, so 61 and 62 end up last. `emplace` keeps the first entry for a key, so
// of two names sharing a number the earlier row would win.
std::map<int32_t, std::string> NameTable(const codec::EnumType& type) {
  std::map<int32_t, std::string> out;
  for (const auto& [value, name] : type.values) out.emplace(value, name);
  return out;
}

std::map<std::string, int32_t> ValueTable(const codec::EnumType& type) {
  std::map<std::string, int32_t> out;
  for (const auto& [value, name] : type.values) out.emplace(name, value);
  return out;
}

}  // namespace

// Defines both lookup functions of one enum, such as MType_name() and MType_value(). `E{}` is
// merely a zero value that selects the EnumTypeOf overload. The tables are statics, so the
// returned references stay valid.
#define VYN_ENUM_TABLES(E)                                              \
  const std::map<int32_t, std::string>& E##_name() {                    \
    static const std::map<int32_t, std::string> table = NameTable(EnumTypeOf(E{})); \
    return table;                                                       \
  }                                                                     \
  const std::map<std::string, int32_t>& E##_value() {                   \
    static const std::map<std::string, int32_t> table = ValueTable(EnumTypeOf(E{})); \
    return table;                                                       \
  }
VYN_ENUM_TABLES(Modulation)
VYN_ENUM_TABLES(FrequencyPlan)
VYN_ENUM_TABLES(Major)
VYN_ENUM_TABLES(MType)
#undef VYN_ENUM_TABLES

namespace {

// Metadata and TxConfiguration share fields 11 to 15.
template <class T>
Builder<T> RadioFields(std::string full_name, int index) {
  // The builder is returned without Build() so that Metadata can append its own field. Sharing
  // this list is what lets an encoded Metadata decode as a TxConfiguration, with field 16 skipped
  // as unknown.
  Builder<T> b(LorawanFile(), std::move(full_name), {index});
  // `template` is required because the type of b depends on T; without it `<` would parse as
  // less-than. A tag is the field number times 8 plus the wire type: Modulation gives 11 * 8 + 0 =
  // 0x58.
  b.template Field<&T::Modulation>(11, "Modulation")
      .template Field<&T::DataRate>(12, "DataRate")
      .template Field<&T::BitRate>(13, "BitRate")
      .template Field<&T::CodingRate>(14, "CodingRate")
      .template Field<&T::FCnt>(15, "FCnt");
  return b;
}

}  // namespace

const MessageType& Metadata::Schema() {
  // Field 16 is the first whose tag needs two bytes: 16 * 8 = 128 is written 80 01, so US_902_928
  // encodes as 80 01 01.
  static const MessageType type = RadioFields<Metadata>("lorawan.Metadata", 0)
                                      .Field<&Metadata::FrequencyPlan>(16, "FrequencyPlan")
                                      .Build();
  return type;
}

const MessageType& TxConfiguration::Schema() {
  static const MessageType type = RadioFields<TxConfiguration>("lorawan.TxConfiguration", 1).Build();
  return type;
}

const MessageType& ActivationMetadata::Schema() {
  using A = ActivationMetadata;
  // The numbers jump from 4 to 11 and must stay so, as peers read them. DevAddr and NwkSKey are
  // optional: an absent DevAddr writes nothing, a present zero one writes 1A 04 and four zero
  // bytes.
  static const MessageType type = Builder<A>(LorawanFile(), "lorawan.ActivationMetadata", {2})
                                      .Field<&A::AppEUI>(1, "AppEUI")
                                      .Field<&A::DevEUI>(2, "DevEUI")
                                      .Field<&A::DevAddr>(3, "DevAddr")
                                      .Field<&A::NwkSKey>(4, "NwkSKey")
                                      .Field<&A::Rx1DROffset>(11, "Rx1DROffset")
                                      .Field<&A::Rx2DR>(12, "Rx2DR")
                                      .Field<&A::RxDelay>(13, "RxDelay")
                                      .Field<&A::CFList>(14, "CFList")
                                      .Field<&A::FrequencyPlan>(15, "FrequencyPlan")
                                      .Build();
  return type;
}

const MessageType& Message::Schema() {
  // Member pointers and rows pair up by position, in the order of the variant's alternatives after
  // the empty one, so a new payload goes in the same place in all three. The last string of a row
  // names the wrapper in the text form.
  static const MessageType type =
      Builder<Message>(LorawanFile(), "lorawan.Message", {3})
          .Field<&Message::MHDR>(1, "MHDR")
          .Field<&Message::MIC>(2, "MIC")
          .Oneof<&Message::Payload, &Message_MACPayload::MACPayload,
                 &Message_JoinRequestPayload::JoinRequestPayload, &Message_JoinAcceptPayload::JoinAcceptPayload>(
              "Payload", {{3, "MACPayload", "Message_MACPayload"},
                          {4, "JoinRequestPayload", "Message_JoinRequestPayload"},
                          {5, "JoinAcceptPayload", "Message_JoinAcceptPayload"}})
          .Build();
  return type;
}

const MessageType& MHDR::Schema() {
  static const MessageType type = Builder<MHDR>(LorawanFile(), "lorawan.MHDR", {4})
                                      .Field<&MHDR::MType>(1, "MType")
                                      .Field<&MHDR::Major>(2, "Major")
                                      .Build();
  return type;
}

const MessageType& MACPayload::Schema() {
  // FPort is signed, so a negative value is sign-extended and takes ten varint bytes. The smallest
  // encoding is also ten bytes, because FHDR is written even with default values.
  static const MessageType type = Builder<MACPayload>(LorawanFile(), "lorawan.MACPayload", {5})
                                      .Field<&MACPayload::FHDR>(1, "FHDR")
                                      .Field<&MACPayload::FPort>(2, "FPort")
                                      .Field<&MACPayload::FRMPayload>(3, "FRMPayload")
                                      .Build();
  return type;
}

const MessageType& FHDR::Schema() {
  // FOpts is repeated: each command gets its own field 4 entry, and one holding only defaults is
  // still written, as 22 00, so the count survives.
  static const MessageType type = Builder<FHDR>(LorawanFile(), "lorawan.FHDR", {6})
                                      .Field<&FHDR::DevAddr>(1, "DevAddr")
                                      .Field<&FHDR::FCtrl>(2, "FCtrl")
                                      .Field<&FHDR::FCnt>(3, "FCnt")
                                      .Field<&FHDR::FOpts>(4, "FOpts")
                                      .Build();
  return type;
}

const MessageType& FCtrl::Schema() {
  static const MessageType type = Builder<FCtrl>(LorawanFile(), "lorawan.FCtrl", {7})
                                      .Field<&FCtrl::ADR>(1, "ADR")
                                      .Field<&FCtrl::ADRAckReq>(2, "ADRAckReq")
                                      .Field<&FCtrl::Ack>(3, "Ack")
                                      .Field<&FCtrl::FPending>(4, "FPending")
                                      .Build();
  return type;
}

const MessageType& MACCommand::Schema() {
  static const MessageType type = Builder<MACCommand>(LorawanFile(), "lorawan.MACCommand", {8})
                                      .Field<&MACCommand::CID>(1, "CID")
                                      .Field<&MACCommand::Payload>(2, "Payload")
                                      .Build();
  return type;
}

const MessageType& JoinRequestPayload::Schema() {
  using J = JoinRequestPayload;
  static const MessageType type = Builder<J>(LorawanFile(), "lorawan.JoinRequestPayload", {9})
                                      .Field<&J::AppEUI>(1, "AppEUI")
                                      .Field<&J::DevEUI>(2, "DevEUI")
                                      .Field<&J::DevNonce>(3, "DevNonce")
                                      .Build();
  return type;
}

const MessageType& JoinAcceptPayload::Schema() {
  using J = JoinAcceptPayload;
  // An empty Encrypted, a zero RxDelay and an absent CFList write nothing; the other four fields
  // are written even when zero. A present but empty CFList adds 3A 00.
  static const MessageType type = Builder<J>(LorawanFile(), "lorawan.JoinAcceptPayload", {10})
                                      .Field<&J::Encrypted>(1, "Encrypted")
                                      .Field<&J::AppNonce>(2, "AppNonce")
                                      .Field<&J::NetID>(3, "NetID")
                                      .Field<&J::DevAddr>(4, "DevAddr")
                                      .Field<&J::DLSettings>(5, "DLSettings")
                                      .Field<&J::RxDelay>(6, "RxDelay")
                                      .Field<&J::CFList>(7, "CFList")
                                      .Build();
  return type;
}

const MessageType& DLSettings::Schema() {
  static const MessageType type = Builder<DLSettings>(LorawanFile(), "lorawan.DLSettings", {11})
                                      .Field<&DLSettings::Rx1DROffset>(1, "Rx1DROffset")
                                      .Field<&DLSettings::Rx2DR>(2, "Rx2DR")
                                      .Build();
  return type;
}

const MessageType& CFList::Schema() {
  static const MessageType type =
      Builder<CFList>(LorawanFile(), "lorawan.CFList", {12}).Field<&CFList::Freq>(1, "Freq").Build();
  return type;
}

// Null means either that the oneof holds another member or none, or that it holds this member
// without its record. The pointer allows changes although the method is const. The message keeps
// ownership, so the pointer must not outlive an assignment to Payload.
MACPayload* Message::GetMACPayload() const {
  const auto* m = std::get_if<Message_MACPayload>(&Payload);
  return m ? m->MACPayload.get() : nullptr;
}

JoinRequestPayload* Message::GetJoinRequestPayload() const {
  const auto* m = std::get_if<Message_JoinRequestPayload>(&Payload);
  return m ? m->JoinRequestPayload.get() : nullptr;
}

JoinAcceptPayload* Message::GetJoinAcceptPayload() const {
  const auto* m = std::get_if<Message_JoinAcceptPayload>(&Payload);
  return m ? m->JoinAcceptPayload.get() : nullptr;
}

namespace {
// Enums first, then the messages in the order of the schema.
const codec::Registration kLorawan([] {
  // List positions match the numbers given to the types above: MType is fourth and has {3}, CFList
  // is thirteenth and has {12}. Keep both in step when adding a type. The pointers stay valid
  // because they refer to function-local statics.
  return codec::Registry::Entries{
      &LorawanFile(),
      {&EnumTypeOf(Modulation{}), &EnumTypeOf(FrequencyPlan{}), &EnumTypeOf(Major{}), &EnumTypeOf(MType{})},
      {&Metadata::Schema(), &TxConfiguration::Schema(), &ActivationMetadata::Schema(), &Message::Schema(),
       &MHDR::Schema(), &MACPayload::Schema(), &FHDR::Schema(), &FCtrl::Schema(), &MACCommand::Schema(),
       &JoinRequestPayload::Schema(), &JoinAcceptPayload::Schema(), &DLSettings::Schema(),
       &CFList::Schema()}};
});
}  // namespace

}  // namespace vyn::protocol::lorawan
