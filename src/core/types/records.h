// The JSON documents of application traffic: uplink and downlink messages
// with their reception metadata, device activations and the data records of
// events. The MQTT client and the commands that publish, subscribe and print
// traffic fill and read them.
//
// Field order is JSON key order. Embedded records (LocationMetadata,
// ErrorEventData) are base classes, so their fields read as the outer
// record's own, and their keys stand at the place the tables give them.
// Write and read with the functions of records_json.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "core/types/json_time.h"

namespace vyn::types {

// How a downlink is to be scheduled; passed through as given.
using ScheduleType = std::string;

struct LocationMetadata {
  float Latitude = 0;       // "latitude", omitted when 0
  float Longitude = 0;      // "longitude", omitted when 0
  int32_t Altitude = 0;     // "altitude", omitted when 0
  int32_t Accuracy = 0;     // "location_accuracy", omitted when 0
  std::string Source;       // "location_source", omitted when empty

  friend bool operator==(const LocationMetadata&, const LocationMetadata&) = default;
};

// One gateway's reception of an uplink.
struct GatewayMetadata : LocationMetadata {
  std::string GtwID;                            // "gtw_id", omitted when empty
  bool GtwTrusted = false;                      // "gtw_trusted", omitted when false
  uint32_t Timestamp = 0;                       // "timestamp", omitted when 0
  uint64_t FineTimestamp = 0;                   // "fine_timestamp", omitted when 0
  std::vector<uint8_t> FineTimestampEncrypted;  // "fine_timestamp_encrypted", omitted when empty
  JSONTime Time;                                // "time", always
  uint8_t Antenna = 0;                          // "antenna", omitted when 0
  uint32_t Channel = 0;                         // "channel", always
  float RSSI = 0;                               // "rssi", always
  float SNR = 0;                                // "snr", always
  uint32_t RFChain = 0;                         // "rf_chain", always

  friend bool operator==(const GatewayMetadata&, const GatewayMetadata&) = default;
};

// The reception metadata of an uplink or activation.
struct Metadata : LocationMetadata {
  JSONTime Time;                          // "time", always
  float Frequency = 0;                    // "frequency", omitted when 0
  std::string Modulation;                 // "modulation", omitted when empty
  std::string DataRate;                   // "data_rate" ("SF7BW125"), omitted when empty
  uint32_t Bitrate = 0;                   // "bit_rate", omitted when 0
  std::chrono::nanoseconds Airtime{0};    // "airtime" in nanoseconds, omitted when 0
  std::string CodingRate;                 // "coding_rate", omitted when empty
  std::vector<GatewayMetadata> Gateways;  // "gateways", omitted when empty

  friend bool operator==(const Metadata&, const Metadata&) = default;
};

struct UplinkMessage {
  std::string AppID;                            // "app_id", omitted when empty
  std::string DevID;                            // "dev_id", omitted when empty
  std::string HardwareSerial;                   // "hardware_serial", omitted when empty
  uint8_t FPort = 0;                            // "port", always
  uint32_t FCnt = 0;                            // "counter", always
  bool Confirmed = false;                       // "confirmed", omitted when false
  bool IsRetry = false;                         // "is_retry", omitted when false
  std::vector<uint8_t> PayloadRaw;              // "payload_raw", always; null when empty
  nlohmann::json PayloadFields;                 // "payload_fields" (an object), omitted when empty
  types::Metadata Metadata;                     // "metadata", always
  std::map<std::string, std::string> Attributes;  // "attributes", omitted when empty

  friend bool operator==(const UplinkMessage&, const UplinkMessage&) = default;
};

struct DownlinkMessage {
  std::string AppID;                // "app_id", omitted when empty
  std::string DevID;                // "dev_id", omitted when empty
  uint8_t FPort = 0;                // "port", always
  bool Confirmed = false;           // "confirmed", omitted when false
  ScheduleType Schedule;            // "schedule", omitted when empty
  std::vector<uint8_t> PayloadRaw;  // "payload_raw", omitted when empty
  nlohmann::json PayloadFields;     // "payload_fields" (an object), omitted when empty

  friend bool operator==(const DownlinkMessage&, const DownlinkMessage&) = default;
};

struct Activation {
  std::string AppID;         // "app_id", omitted when empty
  std::string DevID;         // "dev_id", omitted when empty
  types::AppEUI AppEUI;      // "app_eui", always
  types::DevEUI DevEUI;      // "dev_eui", always
  types::DevAddr DevAddr;    // "dev_addr", always
  types::Metadata Metadata;  // "metadata", always

  friend bool operator==(const Activation&, const Activation&) = default;
};

// --- Event data ------------------------------------------------------------

struct ErrorEventData {
  std::string Error;  // "error", omitted when empty

  friend bool operator==(const ErrorEventData&, const ErrorEventData&) = default;
};

struct ActivationEventData : ErrorEventData {
  types::AppEUI AppEUI;      // "app_eui"
  types::DevEUI DevEUI;      // "dev_eui"
  types::DevAddr DevAddr;    // "dev_addr"
  types::Metadata Metadata;  // "metadata"

  friend bool operator==(const ActivationEventData&, const ActivationEventData&) = default;
};

struct DownlinkEventConfigInfo {
  std::string Modulation;               // "modulation"
  std::string DataRate;                 // "data_rate"
  uint32_t BitRate = 0;                 // "bit_rate"
  std::chrono::nanoseconds Airtime{0};  // "airtime" in nanoseconds
  uint32_t FCnt = 0;                    // "counter"
  uint32_t Frequency = 0;               // "frequency"
  int32_t Power = 0;                    // "power"
  // (every key omitted when empty)

  friend bool operator==(const DownlinkEventConfigInfo&, const DownlinkEventConfigInfo&) = default;
};

struct DownlinkEventData : ErrorEventData {
  std::vector<uint8_t> Payload;                  // "payload", omitted when empty
  std::optional<DownlinkMessage> Message;        // "message", omitted when absent
  std::string GatewayID;                         // "gateway_id", omitted when empty
  std::optional<DownlinkEventConfigInfo> Config;  // "config", omitted when absent

  friend bool operator==(const DownlinkEventData&, const DownlinkEventData&) = default;
};

}  // namespace vyn::types
