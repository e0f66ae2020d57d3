// The gateway messages of gateway.proto: where a gateway stands
// (`LocationMetadata`), how it received an uplink (`RxMetadata` with one
// `RxMetadata_Antenna` per receiving antenna), how it is to transmit a
// downlink (`TxConfiguration`), and the report it gives about itself
// (`Status` with `Status_OSMetrics`). Every record has the codec's
// operations (Size, Marshal, Unmarshal, Equal, String, Reset, Descriptor)
// from `codec::Message`, getters giving the zero value for an absent nested
// record, and `Validate` where the network defines rules.
//
//   gateway::RxMetadata md;
//   md.GatewayID = "test"; md.Frequency = 868100000; md.RSSI = -25; md.SNR = 5;
//   md.Validate();   // no error: only an empty GatewayID is refused
//   md.Marshal();    // 25 bytes, fields in ascending number
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "api/validation.h"
#include "codec/fields.h"

namespace vyn::gateway {

// The schema file gateway.proto and its error values, made once; the
// decoders return these very values, so callers may compare them by
// identity.
const codec::SchemaFile& GatewayFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthGateway() { return GatewayFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowGateway() { return GatewayFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupGateway() { return GatewayFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from gateway.proto at build time.
std::span<const uint8_t> GatewayDescriptorSet();

// Where a position came from. Any 32-bit value decodes and encodes again
// unchanged; values without a name print as their decimal number.
enum class LocationMetadata_LocationSource : int32_t {
  UNKNOWN = 0,
  GPS = 1,
  CONFIG = 2,
  REGISTRY = 3,
  IP_GEOLOCATION = 4,
};
const codec::EnumType& EnumTypeOf(LocationMetadata_LocationSource);
// The name, or the value in signed decimal ("GPS", "7").
std::string String(LocationMetadata_LocationSource value);
// The compressed descriptor of gateway.proto and the enum's index path [0, 0].
std::pair<std::vector<uint8_t>, std::vector<int>> EnumDescriptor(LocationMetadata_LocationSource value);
// The number-to-name and name-to-number tables, exactly the schema's rows.
const std::map<int32_t, std::string>& LocationMetadata_LocationSource_name();
const std::map<std::string, int32_t>& LocationMetadata_LocationSource_value();

// The validation errors of LocationMetadata, made once: invalid-argument
// errors with the argument "LocationMetadata". `Validate` returns these very
// values.
const errors::Error& ErrInvalidLatitude();   // "invalid latitude"
const errors::Error& ErrInvalidLongitude();  // "invalid longitude"
const errors::Error& ErrLocationZero();      // "is zero, so should be nil"

struct LocationMetadata : codec::Record<LocationMetadata>, api::Validator {
  int64_t Time = 0;  // nanoseconds since 1970-01-01 00:00 UTC
  float Latitude = 0;  // degrees
  float Longitude = 0;
  int32_t Altitude = 0;
  int32_t Accuracy = 0;
  LocationMetadata_LocationSource Source = LocationMetadata_LocationSource::UNKNOWN;

  int64_t GetTime() const { return Time; }
  float GetLatitude() const { return Latitude; }
  float GetLongitude() const { return Longitude; }
  int32_t GetAltitude() const { return Altitude; }
  int32_t GetAccuracy() const { return Accuracy; }
  LocationMetadata_LocationSource GetSource() const { return Source; }

  // True when both coordinates lie strictly within 0.01 degrees of zero
  // (in single precision); a NaN coordinate makes it false.
  bool IsZero() const;
  // ErrLocationZero when IsZero; else ErrInvalidLatitude for a latitude at
  // or beyond ±89.99; else ErrInvalidLongitude beyond ±180 (180 itself is
  // valid); else no error. NaN coordinates pass.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

// One receiving antenna of an uplink. The fields stand in the schema's
// declared order; wire and text form follow the numbers (SNR is field 4).
struct RxMetadata_Antenna : codec::Record<RxMetadata_Antenna> {
  uint32_t Antenna = 0;
  uint32_t Channel = 0;
  float RSSI = 0;
  float ChannelRSSI = 0;
  float RSSIStandardDeviation = 0;
  int64_t FrequencyOffset = 0;
  float SNR = 0;
  std::vector<uint8_t> EncryptedTime;
  int64_t FineTime = 0;

  uint32_t GetAntenna() const { return Antenna; }
  uint32_t GetChannel() const { return Channel; }
  float GetRSSI() const { return RSSI; }
  float GetChannelRSSI() const { return ChannelRSSI; }
  float GetRSSIStandardDeviation() const { return RSSIStandardDeviation; }
  int64_t GetFrequencyOffset() const { return FrequencyOffset; }
  float GetSNR() const { return SNR; }
  const std::vector<uint8_t>& GetEncryptedTime() const { return EncryptedTime; }
  int64_t GetFineTime() const { return FineTime; }
  static const codec::MessageType& Schema();
};

// How one gateway received an uplink.
struct RxMetadata : codec::Record<RxMetadata>, api::Validator {
  std::string GatewayID;
  bool GatewayTrusted = false;
  uint32_t Timestamp = 0;
  int64_t Time = 0;
  std::vector<uint8_t> EncryptedTime;
  uint32_t RfChain = 0;
  uint32_t Channel = 0;
  std::vector<RxMetadata_Antenna> Antennas;
  uint64_t Frequency = 0;  // Hz
  float RSSI = 0;
  float SNR = 0;
  codec::Owned<LocationMetadata> Location;

  const std::string& GetGatewayID() const { return GatewayID; }
  bool GetGatewayTrusted() const { return GatewayTrusted; }
  uint32_t GetTimestamp() const { return Timestamp; }
  int64_t GetTime() const { return Time; }
  const std::vector<uint8_t>& GetEncryptedTime() const { return EncryptedTime; }
  uint32_t GetRfChain() const { return RfChain; }
  uint32_t GetChannel() const { return Channel; }
  const std::vector<RxMetadata_Antenna>& GetAntennas() const { return Antennas; }
  uint64_t GetFrequency() const { return Frequency; }
  float GetRSSI() const { return RSSI; }
  float GetSNR() const { return SNR; }
  // The location, or null when absent.
  const LocationMetadata* GetLocation() const { return Location.get(); }

  // Only an empty GatewayID is refused: (GatewayID, "can not be empty").
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

// How a gateway is to transmit a downlink.
struct TxConfiguration : codec::Record<TxConfiguration>, api::Validator {
  uint32_t Timestamp = 0;
  uint32_t RfChain = 0;
  uint64_t Frequency = 0;  // Hz
  int32_t Power = 0;
  bool PolarizationInversion = false;
  uint32_t FrequencyDeviation = 0;

  uint32_t GetTimestamp() const { return Timestamp; }
  uint32_t GetRfChain() const { return RfChain; }
  uint64_t GetFrequency() const { return Frequency; }
  int32_t GetPower() const { return Power; }
  bool GetPolarizationInversion() const { return PolarizationInversion; }
  uint32_t GetFrequencyDeviation() const { return FrequencyDeviation; }

  // Every configuration is valid.
  errors::Error Validate() const override { return {}; }
  static const codec::MessageType& Schema();
};

// Metrics of the gateway host's operating system.
struct Status_OSMetrics : codec::Record<Status_OSMetrics> {
  float Load_1 = 0, Load_5 = 0, Load_15 = 0;
  float CPUPercentage = 0;
  float MemoryPercentage = 0;
  float Temperature = 0;

  float GetLoad_1() const { return Load_1; }
  float GetLoad_5() const { return Load_5; }
  float GetLoad_15() const { return Load_15; }
  float GetCPUPercentage() const { return CPUPercentage; }
  float GetMemoryPercentage() const { return MemoryPercentage; }
  float GetTemperature() const { return Temperature; }
  static const codec::MessageType& Schema();
};

// The report a gateway gives about itself.
struct Status : codec::Record<Status>, api::Validator {
  uint32_t Timestamp = 0;
  int64_t Time = 0;  // nanoseconds since 1970-01-01 00:00 UTC
  bool GatewayTrusted = false;
  int64_t BootTime = 0;
  std::vector<std::string> IP;
  std::string Platform;
  std::string ContactEmail;
  std::string Description;
  std::string FrequencyPlan;
  std::string Bridge;
  std::string Router;
  uint32_t FPGA = 0;
  uint32_t DSP = 0;
  std::string HAL;
  codec::Owned<LocationMetadata> Location;
  uint32_t RTT = 0;  // 0: not available
  uint32_t RxIn = 0, RxOk = 0, TxIn = 0, TxOk = 0;
  uint32_t LmOk = 0, LmSt = 0, LmNw = 0, LPPS = 0;
  codec::Owned<Status_OSMetrics> OS;
  std::vector<std::string> Messages;

  uint32_t GetTimestamp() const { return Timestamp; }
  int64_t GetTime() const { return Time; }
  bool GetGatewayTrusted() const { return GatewayTrusted; }
  int64_t GetBootTime() const { return BootTime; }
  const std::vector<std::string>& GetIP() const { return IP; }
  const std::string& GetPlatform() const { return Platform; }
  const std::string& GetContactEmail() const { return ContactEmail; }
  const std::string& GetDescription() const { return Description; }
  const std::string& GetFrequencyPlan() const { return FrequencyPlan; }
  const std::string& GetBridge() const { return Bridge; }
  const std::string& GetRouter() const { return Router; }
  uint32_t GetFPGA() const { return FPGA; }
  uint32_t GetDSP() const { return DSP; }
  const std::string& GetHAL() const { return HAL; }
  // The location / OS metrics, or null when absent.
  const LocationMetadata* GetLocation() const { return Location.get(); }
  uint32_t GetRTT() const { return RTT; }
  uint32_t GetRxIn() const { return RxIn; }
  uint32_t GetRxOk() const { return RxOk; }
  uint32_t GetTxIn() const { return TxIn; }
  uint32_t GetTxOk() const { return TxOk; }
  uint32_t GetLmOk() const { return LmOk; }
  uint32_t GetLmSt() const { return LmSt; }
  uint32_t GetLmNw() const { return LmNw; }
  uint32_t GetLPPS() const { return LPPS; }
  const Status_OSMetrics* GetOS() const { return OS.get(); }
  const std::vector<std::string>& GetMessages() const { return Messages; }

  // Every status is valid.
  errors::Error Validate() const override { return {}; }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::gateway
