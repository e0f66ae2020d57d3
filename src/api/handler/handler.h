// The Handler's application and device records of handler.proto:
// `ApplicationIdentifier`, `Application` (payload format and functions),
// `DeviceIdentifier`, `Device` (the Handler's device: identifiers, an
// optional LoRaWAN record through the oneof `Device`, location, attributes
// and description) and `DeviceList`.
//
//   handler::Device d;
//   d.DevID = "d";
//   d.Marshal() == {0x12, 0x01, 0x64}
//   d.InitLoRaWANDevice().AppID = "app";   // sets the oneof
//
// Every record has the codec's operations (Size, Marshal, Unmarshal, Equal,
// String, Reset, Descriptor) from `codec::Message`. A oneof member whose
// record is absent writes nothing, so it decodes back as an unset oneof.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "api/protocol/lorawan/device.h"
#include "api/validation.h"
#include "codec/fields.h"

namespace vyn::handler {

// The schema file handler.proto and its error values, made once; the
// decoders return these very values, so callers may compare them by
// identity.
const codec::SchemaFile& HandlerFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthHandler() { return HandlerFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowHandler() { return HandlerFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupHandler() { return HandlerFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from handler.proto at build time.
std::span<const uint8_t> HandlerDescriptorSet();

struct ApplicationIdentifier : codec::Record<ApplicationIdentifier>, api::Validator {
  std::string AppID;

  const std::string& GetAppID() const { return AppID; }
  // ("AppID", ...) when the ID is empty or malformed.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct Application : codec::Record<Application>, api::Validator {
  std::string AppID;
  std::string PayloadFormat;  // "custom" when the four functions are used
  std::string Decoder;
  std::string Converter;
  std::string Validator;
  std::string Encoder;
  std::string RegisterOnJoinAccessKey;

  const std::string& GetAppID() const { return AppID; }
  const std::string& GetPayloadFormat() const { return PayloadFormat; }
  const std::string& GetDecoder() const { return Decoder; }
  const std::string& GetConverter() const { return Converter; }
  const std::string& GetValidator() const { return Validator; }
  const std::string& GetEncoder() const { return Encoder; }
  const std::string& GetRegisterOnJoinAccessKey() const { return RegisterOnJoinAccessKey; }
  // Only the ID is checked; the functions are the Handler's matter.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct DeviceIdentifier : codec::Record<DeviceIdentifier>, api::Validator {
  std::string AppID;
  std::string DevID;

  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  // ("AppID", ...) first, then ("DevID", ...).
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

// The LoRaWAN member of the Handler device's oneof.
struct Device_LoRaWANDevice : api::Validator {
  codec::Owned<protocol::lorawan::Device> LoRaWANDevice;

  // ("LoRaWANDevice", "can not be empty") without a record, else the
  // record's own check wrapped as "Invalid LoRaWANDevice: ...".
  errors::Error Validate() const override;
};

struct Device : codec::Record<Device>, api::Validator {
  using isDevice_Device = std::variant<std::monostate, Device_LoRaWANDevice>;

  std::string AppID;
  std::string DevID;
  isDevice_Device Device;
  float Latitude = 0;
  float Longitude = 0;
  int32_t Altitude = 0;
  std::map<std::string, std::string> Attributes;
  std::string Description;

  const isDevice_Device& GetDevice() const { return Device; }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  // The LoRaWAN record when the oneof holds the member and the member holds
  // a record, else null.
  protocol::lorawan::Device* GetLoRaWANDevice() const;
  float GetLatitude() const { return Latitude; }
  float GetLongitude() const { return Longitude; }
  int32_t GetAltitude() const { return Altitude; }
  const std::map<std::string, std::string>& GetAttributes() const { return Attributes; }
  const std::string& GetDescription() const { return Description; }
  // Sets the oneof to a new member holding a new, empty LoRaWAN record and
  // returns that record; whatever was set before is dropped.
  protocol::lorawan::Device& InitLoRaWANDevice();
  // ("AppID", ...), ("DevID", ...), then the oneof under "Device".
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct DeviceList : codec::Record<DeviceList> {
  std::vector<Device> Devices;  // in the Handler's order

  const std::vector<Device>& GetDevices() const { return Devices; }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::handler
