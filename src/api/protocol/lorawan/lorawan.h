// The LoRaWAN messages of lorawan.proto: one LoRaWAN 1.0 frame field by
// field (`Message` with its header, MIC and one of three payloads), the
// receive metadata of an uplink (`Metadata`), the transmit settings of a
// downlink (`TxConfiguration`) and the parameters of an activation
// (`ActivationMetadata`). The protocol wrappers carry them as their LoRaWAN
// member.
//
// Every record has the codec's operations (Size, Marshal, Unmarshal, Equal,
// String, Reset, Descriptor) from `codec::Message`. Embedded headers (`MHDR`
// in `Message`, `FHDR` in `MACPayload`, `FCtrl` in `FHDR`, `DLSettings` in
// `JoinAcceptPayload`) are held by value and always written; the outer
// record answers their getters too.
//
//   Message m;
//   m.Marshal() == {0x0A, 0x00}                 // the header is always written
//   MACPayload& p = m.InitUplink();             // conversion.h
//   m.GetMACPayload() == &p
//
// These names are namesakes of the frame codec's records (`::vyn::lorawan`),
// which hold the same frame in its binary layout; conversion.h moves
// between the two.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/validation.h"
#include "codec/fields.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "lorawan/band/datarate.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {
class PHYPayload;
class Payload;
class MACCommand;
}  // namespace vyn::lorawan

namespace vyn::protocol::lorawan {

using Bytes = std::vector<uint8_t>;

// The schema file lorawan.proto and its error values, made once; the
// decoders return these very values, so callers may compare them by
// identity.
const codec::SchemaFile& LorawanFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthLorawan() { return LorawanFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowLorawan() { return LorawanFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupLorawan() { return LorawanFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from the package's schemas at build time.
std::span<const uint8_t> LorawanDescriptorSet();

// Enumerations hold any 32-bit value; `String` gives the name, or the value
// in decimal when it has none (FrequencyPlan(10) prints "10").
enum class Modulation : int32_t { LORA = 0, FSK = 1 };
enum class FrequencyPlan : int32_t {
  EU_863_870 = 0,
  US_902_928 = 1,
  CN_779_787 = 2,
  EU_433 = 3,
  AU_915_928 = 4,
  CN_470_510 = 5,
  AS_923 = 6,
  AS_920_923 = 61,
  AS_923_925 = 62,
  KR_920_923 = 7,
  IN_865_867 = 8,
  RU_864_870 = 9,
};
enum class Major : int32_t { LORAWAN_R1 = 0 };
// The numbers are the message-type codes of the frame header.
enum class MType : int32_t {
  JOIN_REQUEST = 0,
  JOIN_ACCEPT = 1,
  UNCONFIRMED_UP = 2,
  UNCONFIRMED_DOWN = 3,
  CONFIRMED_UP = 4,
  CONFIRMED_DOWN = 5,
};

const codec::EnumType& EnumTypeOf(Modulation);
const codec::EnumType& EnumTypeOf(FrequencyPlan);
const codec::EnumType& EnumTypeOf(Major);
const codec::EnumType& EnumTypeOf(MType);

template <class E>
  requires std::is_enum_v<E>
std::string String(E value) {
  return EnumTypeOf(value).String(static_cast<int32_t>(value));
}
// The compressed descriptor of lorawan.proto and the enum's position.
template <class E>
  requires std::is_enum_v<E>
std::pair<std::vector<uint8_t>, std::vector<int>> EnumDescriptor(E value) {
  return EnumTypeOf(value).Descriptor();
}
// The number-to-name and name-to-number tables, exactly the schema's rows.
const std::map<int32_t, std::string>& Modulation_name();
const std::map<std::string, int32_t>& Modulation_value();
const std::map<int32_t, std::string>& FrequencyPlan_name();
const std::map<std::string, int32_t>& FrequencyPlan_value();
const std::map<int32_t, std::string>& Major_name();
const std::map<std::string, int32_t>& Major_value();
const std::map<int32_t, std::string>& MType_name();
const std::map<std::string, int32_t>& MType_value();

// The records. Names inside the records are qualified where a field carries
// the name of its type.
namespace self = ::vyn::protocol::lorawan;

// The receive parameters of an uplink. Field numbers start at 11.
struct Metadata : codec::Record<Metadata>, api::Validator {
  self::Modulation Modulation = self::Modulation::LORA;
  std::string DataRate;  // "SF7BW125", with LORA
  uint32_t BitRate = 0;  // with FSK
  std::string CodingRate;
  uint32_t FCnt = 0;  // the full 32-bit frame counter
  self::FrequencyPlan FrequencyPlan = self::FrequencyPlan::EU_863_870;

  self::Modulation GetModulation() const { return Modulation; }
  const std::string& GetDataRate() const { return DataRate; }
  uint32_t GetBitRate() const { return BitRate; }
  const std::string& GetCodingRate() const { return CodingRate; }
  uint32_t GetFCnt() const { return FCnt; }
  self::FrequencyPlan GetFrequencyPlan() const { return FrequencyPlan; }

  // validation.cpp
  errors::Error Validate() const override;
  // The frame codec's data rate of the modulation (data_rate.cpp), with an
  // error: LORA gives the spreading factor and bandwidth of DataRate, or
  // zeros with "vyn/core: Invalid DataRate"; FSK gives BitRate; any other
  // modulation an empty rate and no error.
  std::pair<band::DataRate, errors::Error> GetLoRaWANDataRate() const;
  static const codec::MessageType& Schema();
};

// The transmit settings of a downlink: Metadata without frequency plan.
struct TxConfiguration : codec::Record<TxConfiguration>, api::Validator {
  self::Modulation Modulation = self::Modulation::LORA;
  std::string DataRate;
  uint32_t BitRate = 0;
  std::string CodingRate;
  uint32_t FCnt = 0;

  self::Modulation GetModulation() const { return Modulation; }
  const std::string& GetDataRate() const { return DataRate; }
  uint32_t GetBitRate() const { return BitRate; }
  const std::string& GetCodingRate() const { return CodingRate; }
  uint32_t GetFCnt() const { return FCnt; }

  errors::Error Validate() const override;
  // "LORA" sets LORA and DataRate "SF%dBW%d"; "FSK" sets FSK and BitRate;
  // any other text changes nothing. Never fails.
  errors::Error SetDataRate(const band::DataRate& rate);
  static const codec::MessageType& Schema();
};

// The channel frequencies of a join-accept or activation, in Hz; where the
// system fills or checks one it holds exactly five.
struct CFList : codec::Record<CFList> {
  std::vector<uint32_t> Freq;

  const std::vector<uint32_t>& GetFreq() const { return Freq; }
  static const codec::MessageType& Schema();
};

struct ActivationMetadata : codec::Record<ActivationMetadata>, api::Validator {
  types::AppEUI AppEUI;
  types::DevEUI DevEUI;
  std::optional<types::DevAddr> DevAddr;
  std::optional<types::NwkSKey> NwkSKey;
  uint32_t Rx1DROffset = 0;
  uint32_t Rx2DR = 0;
  uint32_t RxDelay = 0;
  codec::Owned<self::CFList> CFList;
  self::FrequencyPlan FrequencyPlan = self::FrequencyPlan::EU_863_870;

  // Copies; all zero for an absent optional value.
  types::AppEUI GetAppEUI() const { return AppEUI; }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::DevAddr GetDevAddr() const { return DevAddr.value_or(types::DevAddr()); }
  types::NwkSKey GetNwkSKey() const { return NwkSKey.value_or(types::NwkSKey()); }
  uint32_t GetRx1DROffset() const { return Rx1DROffset; }
  uint32_t GetRx2DR() const { return Rx2DR; }
  uint32_t GetRxDelay() const { return RxDelay; }
  const self::CFList* GetCFList() const { return CFList.get(); }
  self::FrequencyPlan GetFrequencyPlan() const { return FrequencyPlan; }

  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct MHDR : codec::Record<MHDR> {
  self::MType MType = self::MType::JOIN_REQUEST;
  self::Major Major = self::Major::LORAWAN_R1;

  self::MType GetMType() const { return MType; }
  self::Major GetMajor() const { return Major; }
  static const codec::MessageType& Schema();
};

struct FCtrl : codec::Record<FCtrl> {
  bool ADR = false;
  bool ADRAckReq = false;
  bool Ack = false;
  bool FPending = false;

  bool GetADR() const { return ADR; }
  bool GetADRAckReq() const { return ADRAckReq; }
  bool GetAck() const { return Ack; }
  bool GetFPending() const { return FPending; }
  static const codec::MessageType& Schema();
};

// One MAC command as the frame carries it: the identifier and the raw bytes
// behind it.
struct MACCommand : codec::Record<MACCommand> {
  uint32_t CID = 0;
  std::vector<uint8_t> Payload;

  uint32_t GetCID() const { return CID; }
  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  // conversion.cpp: the frame command with the low 8 bits of CID and the
  // bytes unchanged as its payload.
  ::vyn::lorawan::MACCommand ToMACCommand() const;
  static const codec::MessageType& Schema();
};

struct FHDR : codec::Record<FHDR> {
  types::DevAddr DevAddr;
  self::FCtrl FCtrl;
  uint32_t FCnt = 0;
  std::vector<self::MACCommand> FOpts;

  uint32_t GetFCnt() const { return FCnt; }
  const std::vector<self::MACCommand>& GetFOpts() const { return FOpts; }
  bool GetADR() const { return FCtrl.ADR; }
  bool GetADRAckReq() const { return FCtrl.ADRAckReq; }
  bool GetAck() const { return FCtrl.Ack; }
  bool GetFPending() const { return FCtrl.FPending; }
  static const codec::MessageType& Schema();
};

struct MACPayload : codec::Record<MACPayload>, api::Validator {
  self::FHDR FHDR;
  int32_t FPort = 0;
  std::vector<uint8_t> FRMPayload;

  int32_t GetFPort() const { return FPort; }
  const std::vector<uint8_t>& GetFRMPayload() const { return FRMPayload; }
  uint32_t GetFCnt() const { return FHDR.FCnt; }
  const std::vector<self::MACCommand>& GetFOpts() const { return FHDR.FOpts; }
  bool GetADR() const { return FHDR.GetADR(); }
  bool GetADRAckReq() const { return FHDR.GetADRAckReq(); }
  bool GetAck() const { return FHDR.GetAck(); }
  bool GetFPending() const { return FHDR.GetFPending(); }

  // Always valid.
  errors::Error Validate() const override { return {}; }
  static const codec::MessageType& Schema();
};

struct JoinRequestPayload : codec::Record<JoinRequestPayload>, api::Validator {
  types::AppEUI AppEUI;
  types::DevEUI DevEUI;
  types::DevNonce DevNonce;

  // Always valid.
  errors::Error Validate() const override { return {}; }
  static const codec::MessageType& Schema();
};

struct DLSettings : codec::Record<DLSettings> {
  uint32_t Rx1DROffset = 0;
  uint32_t Rx2DR = 0;

  uint32_t GetRx1DROffset() const { return Rx1DROffset; }
  uint32_t GetRx2DR() const { return Rx2DR; }
  static const codec::MessageType& Schema();
};

// A join-accept: `Encrypted` holds it as sent on air (still enciphered),
// the other fields hold it in clear.
struct JoinAcceptPayload : codec::Record<JoinAcceptPayload>, api::Validator {
  std::vector<uint8_t> Encrypted;
  types::AppNonce AppNonce;
  types::NetID NetID;
  types::DevAddr DevAddr;
  self::DLSettings DLSettings;
  uint32_t RxDelay = 0;
  codec::Owned<self::CFList> CFList;

  const std::vector<uint8_t>& GetEncrypted() const { return Encrypted; }
  uint32_t GetRxDelay() const { return RxDelay; }
  const self::CFList* GetCFList() const { return CFList.get(); }
  uint32_t GetRx1DROffset() const { return DLSettings.Rx1DROffset; }
  uint32_t GetRx2DR() const { return DLSettings.Rx2DR; }

  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

// The members of the oneof `Payload` of `Message`; each holds an optional
// payload record. A member whose record is absent writes nothing.
// `Payload()` (conversion.cpp) builds the frame codec's payload of the
// member: a frame MACPayload, a frame JoinRequestPayload, or for the
// join-accept a DataPayload of `Encrypted` when that is not empty, else a
// frame JoinAcceptPayload. A member without its record gives none, as its
// encoding writes none.
struct Message_MACPayload {
  codec::Owned<self::MACPayload> MACPayload;
  std::unique_ptr<::vyn::lorawan::Payload> Payload() const;
};
struct Message_JoinRequestPayload {
  codec::Owned<self::JoinRequestPayload> JoinRequestPayload;
  std::unique_ptr<::vyn::lorawan::Payload> Payload() const;
};
struct Message_JoinAcceptPayload {
  codec::Owned<self::JoinAcceptPayload> JoinAcceptPayload;
  std::unique_ptr<::vyn::lorawan::Payload> Payload() const;
};
using isMessage_Payload =
    std::variant<std::monostate, Message_MACPayload, Message_JoinRequestPayload, Message_JoinAcceptPayload>;

// One LoRaWAN frame.
struct Message : codec::Record<Message>, api::Validator {
  self::MHDR MHDR;
  std::vector<uint8_t> MIC;
  isMessage_Payload Payload;

  self::MType GetMType() const { return MHDR.MType; }
  self::Major GetMajor() const { return MHDR.Major; }
  const std::vector<uint8_t>& GetMIC() const { return MIC; }
  const isMessage_Payload& GetPayload() const { return Payload; }
  // The payload record when the oneof holds that member, else null.
  self::MACPayload* GetMACPayload() const;
  self::JoinRequestPayload* GetJoinRequestPayload() const;
  self::JoinAcceptPayload* GetJoinAcceptPayload() const;

  errors::Error Validate() const override;

  // conversion.cpp --------------------------------------------------------
  // The frame of this message (see conversion.h).
  ::vyn::lorawan::PHYPayload PHYPayload() const;
  // The frame's binary form; empty when the frame codec refuses the frame.
  Bytes PHYPayloadBytes() const;
  // Major LORAWAN_R1, MIC of 4 zero bytes, a new empty MACPayload member and
  // MType UNCONFIRMED_UP / UNCONFIRMED_DOWN; returns that MACPayload.
  self::MACPayload& InitUplink();
  self::MACPayload& InitDownlink();
  // True for CONFIRMED_UP and CONFIRMED_DOWN.
  bool IsConfirmed() const;
  // Computes the MIC through the frame codec and stores its 4 bytes; the
  // codec's error leaves MIC unchanged.
  errors::Error SetMIC(const types::NwkSKey& key);
  // The codec's error, or ("Uplink", "Invalid MIC") for a mismatch.
  errors::Error ValidateMIC(const types::NwkSKey& key) const;
  // The FRMPayload cipher (one routine for both ways): the codec's error
  // leaves the record unchanged.
  errors::Error EncryptFRMPayload(const types::AppSKey& key);
  errors::Error DecryptFRMPayload(const types::AppSKey& key);

  static const codec::MessageType& Schema();

 private:
  errors::Error CryptFRMPayload(const types::AppSKey& key);
  self::MACPayload& InitMACPayload(self::MType type);
};

}  // namespace vyn::protocol::lorawan
