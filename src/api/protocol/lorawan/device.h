// The device messages of device.proto: `DeviceIdentifier`, the key of a
// device (its AppEUI and DevEUI), and `Device`, the full record a Handler
// keeps of it (identifiers, address, session and root keys, frame counters
// and their settings, activation constraints, the nonces already used in
// joins, when it was last seen). The Handler's own device record carries a
// `Device` as its LoRaWAN member.
//
//   Device d;  d.AppID = "app";  d.DevAddr.emplace();
//   d.Marshal()      // 20 bytes of EUIs, 1A 03 "app", 2A 04 00 00 00 00
//
// Optional keys and the address are std::optional: present (also all zero)
// or absent. The getters of the fixed-width fields return copies, all zero
// for an absent value. The schema's DeviceManager service has no client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/validation.h"
#include "codec/fields.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::protocol::lorawan {

// device.proto and its error values, compared by identity.
const codec::SchemaFile& DeviceFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthDevice() { return DeviceFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowDevice() { return DeviceFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupDevice() { return DeviceFile().ErrUnexpectedEndOfGroup(); }

struct DeviceIdentifier : codec::Record<DeviceIdentifier>, api::Validator {
  types::AppEUI AppEUI;
  types::DevEUI DevEUI;

  types::AppEUI GetAppEUI() const { return AppEUI; }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  // Always valid.
  errors::Error Validate() const override { return {}; }
  static const codec::MessageType& Schema();
};

struct Device : codec::Record<Device>, api::Validator {
  types::AppEUI AppEUI;
  types::DevEUI DevEUI;
  std::string AppID;
  std::string DevID;
  std::optional<types::DevAddr> DevAddr;
  std::optional<types::NwkSKey> NwkSKey;
  std::optional<types::AppSKey> AppSKey;
  std::optional<types::AppKey> AppKey;
  uint32_t FCntUp = 0;
  uint32_t FCntDown = 0;
  bool DisableFCntCheck = false;
  bool Uses32BitFCnt = false;
  std::string ActivationConstraints;  // comma-separated constraint words
  std::vector<types::DevNonce> UsedDevNonces;
  std::vector<types::AppNonce> UsedAppNonces;
  int64_t LastSeen = 0;  // nanoseconds since the Unix epoch; 0 or less: never

  types::AppEUI GetAppEUI() const { return AppEUI; }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::DevAddr GetDevAddr() const { return DevAddr.value_or(types::DevAddr()); }
  types::NwkSKey GetNwkSKey() const { return NwkSKey.value_or(types::NwkSKey()); }
  types::AppSKey GetAppSKey() const { return AppSKey.value_or(types::AppSKey()); }
  types::AppKey GetAppKey() const { return AppKey.value_or(types::AppKey()); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  uint32_t GetFCntUp() const { return FCntUp; }
  uint32_t GetFCntDown() const { return FCntDown; }
  bool GetDisableFCntCheck() const { return DisableFCntCheck; }
  bool GetUses32BitFCnt() const { return Uses32BitFCnt; }
  const std::string& GetActivationConstraints() const { return ActivationConstraints; }
  int64_t GetLastSeen() const { return LastSeen; }

  // AppID, then DevID, by the identifier check; its error unchanged.
  errors::Error Validate() const override {
    if (errors::Error err = api::NotEmptyAndValidID(AppID, "AppID")) return err;
    return api::NotEmptyAndValidID(DevID, "DevID");
  }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::protocol::lorawan
