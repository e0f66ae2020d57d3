// The device export and the ABP conversion that the device commands build
// on. The export turns a Handler device into `v3Device`, the device import
// record of `zarvik-cli` ("end-devices create"), written as one compact
// JSON object per line; the conversion strips a device's AppKey so that it
// keeps only its current session (activation by personalisation).
//
//   Result<v3Device> rec = exportV3Device(device, "EU_863_870");
//   if (rec.ok()) WriteV3Device(std::cout, *rec);
//
//   std::optional<std::string> old = RemoveAppKey(device, "appkey");
//   // nullopt: the device had no AppKey and must not be sent
//
// A device "has an AppKey" when its LoRaWAN record holds a non-zero AppKey;
// it "has a session" when it holds a non-zero DevAddr and a non-zero
// NwkSKey. A missing LoRaWAN record, key or address counts as zero.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/handler/handler.h"
#include "utils/errors/result.h"

namespace vyn::util {

// The frequency plan IDs the export accepts, in the order the error field
// "available_frequency_plan_ids" lists them (16 entries).
const std::vector<std::string>& FrequencyPlans();

// `value` when it equals one of `options` (exact, case-sensitive), else the
// error "invalid_value".
Result<std::string> getOption(const std::vector<std::string>& options, std::string_view value);

// The export record; keys are written in field order, and the comment says
// when a key is left out. Key texts are 32 and addresses 8 upper-case hex
// digits, EUIs 16.
struct v3ApplicationIDs {
  std::string ApplicationID;  // "application_id", left out when empty
};

struct v3DeviceIDs {
  std::string DeviceID;             // "device_id", always
  v3ApplicationIDs ApplicationIDs;  // "application_ids", always
  std::string DevEUI;               // "dev_eui", left out when empty
  std::string JoinEUI;              // "join_eui", left out when empty
  std::string DevAddr;              // "dev_addr", never filled by the export
};

struct v3DeviceLocation {
  double Latitude = 0;   // left out when 0
  double Longitude = 0;  // left out when 0
  int32_t Altitude = 0;  // left out when 0
  std::string Source;    // "SOURCE_REGISTRY"
};

struct v3DeviceKey {
  std::string Key;  // "key", always (also when empty)
};

struct v3DeviceRootKeys {
  v3DeviceKey AppKey;  // "app_key"
};

struct v3RxDelay {
  std::string Value;  // "value"
};

struct v3DeviceMACSettings {
  v3RxDelay Rx1Delay;                              // "rx1_delay"
  bool Supports32BitFCnt = false;                  // "supports_32_bit_f_cnt"
  bool ResetsFCnt = false;                         // "resets_f_cnt"
  std::vector<uint64_t> FactoryPresetFrequencies;  // "factory_preset_frequencies", left out when empty
};

struct v3DeviceSessionKeys {
  v3DeviceKey AppSKey;      // "app_s_key"
  v3DeviceKey FNwkSIntKey;  // "f_nwk_s_int_key"
};

struct v3DeviceSession {
  std::string DevAddr;  // "dev_addr"
  v3DeviceSessionKeys Keys;
  uint32_t LastFCntUp = 0;
  uint32_t LastNFCntDown = 0;
};

struct v3Device {
  v3DeviceIDs IDs;                                      // "ids"
  std::string Name;                                     // "name", left out when empty
  std::string Description;                              // "description", left out when empty
  std::map<std::string, std::string> Attributes;        // "attributes", left out when empty
  std::string DevAddr;                                  // "dev_addr", left out when empty
  std::map<std::string, v3DeviceLocation> Locations;    // "locations", left out when empty
  std::string MACVersion;                               // "lorawan_version"
  std::string PHYVersion;                               // "lorawan_phy_version"
  std::string FrequencyPlanID;                          // "frequency_plan_id"
  bool SupportsJoin = false;                            // "supports_join"
  std::optional<v3DeviceRootKeys> RootKeys;             // "root_keys"
  std::vector<uint8_t> NetID;                           // "net_id", left out when empty (never filled)
  v3DeviceMACSettings MACSettings;                      // "mac_settings"
  std::optional<v3DeviceSession> Session;               // "session"
};

// The export record of one Handler device for the frequency plan
// `frequencyPlanID`. Fails only when the plan ID is not one of
// FrequencyPlans() (also when empty), with the error of getOption; the
// caller reports it with the plan ID and the allowed list.
Result<v3Device> exportV3Device(const handler::Device& device, std::string_view frequencyPlanID);
// The same record written over `out`, every field set anew (for one record
// reused over many devices); `out` is left as it was on failure.
errors::Error exportV3Device(const handler::Device& device, std::string_view frequencyPlanID, v3Device& out);

// The record as one compact JSON object (no line feed). Map keys come in
// ascending byte order; "<", ">", "&", U+2028 and U+2029 are escaped as
// \u003c etc.; invalid UTF-8 becomes U+FFFD; latitude and longitude use
// the shortest form that reads back as the same double. Fails with
// "json: unsupported value: NaN" (or +Inf/-Inf) for a location that is not
// finite.
Result<std::string> MarshalV3Device(const v3Device& device);

// Appends MarshalV3Device and a line feed to `out`; nothing at all when the
// record cannot be encoded. Fails with the encoder's error.
errors::Error AppendV3Device(std::string& out, const v3Device& device);

// Writes MarshalV3Device and a line feed to `out`; nothing at all when the
// record cannot be encoded. Fails with the encoder's error or "could not
// write the device record" when the stream fails.
errors::Error WriteV3Device(std::ostream& out, const v3Device& device);

// Export lines written to a file (standard output) in large pieces rather
// than one write per line. Every failed write is reported, a reader that
// went away ("write /dev/stdout: Broken pipe") as much as a full disk.
//
//   V3Writer out;
//   for (...) if (errors::Error err = out.Write(record)) ...   // fatal
//   if (errors::Error err = out.Flush()) ...                     // fatal
class V3Writer {
 public:
  // Writes to `fd`, named `name` in errors.
  explicit V3Writer(int fd = 1, std::string name = "/dev/stdout");
  V3Writer(const V3Writer&) = delete;
  V3Writer& operator=(const V3Writer&) = delete;

  // Adds the record's line, and writes out what is held once that passes
  // 64 KiB. Fails with the encoder's error (the record left out; what came
  // before is still held) or the write's.
  errors::Error Write(const v3Device& device);
  // Writes out what is held. Fails with the write's error.
  errors::Error Flush();

 private:
  int fd_;
  std::string name_;
  std::string held_;
};

// Turns an OTAA device into ABP by replacing its AppKey with an all-zero key
// (the field stays present, so the Handler is sent 16 zero bytes). When
// `saveToAttribute` is not empty the old key's text is stored in the
// attribute of that name, replacing any earlier value. Returns the old
// key's text (32 upper-case hex digits), or nullopt, the device unchanged,
// when it has no AppKey.
std::optional<std::string> RemoveAppKey(handler::Device& device, std::string_view saveToAttribute);

}  // namespace vyn::util
