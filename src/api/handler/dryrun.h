// The dry-run and simulation records of handler.proto: trying an
// application's payload functions on an uplink or downlink payload without
// a device (`DryUplinkMessage`, `DryDownlinkMessage` and their results with
// the functions' `LogEntry` lines), and a simulated uplink of one device
// (`SimulatedUplinkMessage`). The `App` of the dry-run requests is held by
// value and always written, also when empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/handler/handler.h"

namespace vyn::handler {

struct DryDownlinkMessage : codec::Record<DryDownlinkMessage> {
  std::vector<uint8_t> Payload;
  std::string Fields;  // a JSON object of fields to encode
  Application App;
  uint32_t Port = 0;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  const std::string& GetFields() const { return Fields; }
  Application GetApp() const { return App; }
  uint32_t GetPort() const { return Port; }
  static const codec::MessageType& Schema();
};

struct DryUplinkMessage : codec::Record<DryUplinkMessage> {
  std::vector<uint8_t> Payload;
  Application App;
  uint32_t Port = 0;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  Application GetApp() const { return App; }
  uint32_t GetPort() const { return Port; }
  static const codec::MessageType& Schema();
};

struct SimulatedUplinkMessage : codec::Record<SimulatedUplinkMessage>, api::Validator {
  std::string AppID;
  std::string DevID;
  std::vector<uint8_t> Payload;
  uint32_t Port = 0;

  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  uint32_t GetPort() const { return Port; }
  // ("AppID", ...) first, then ("DevID", ...); payload and port are free.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct LogEntry : codec::Record<LogEntry> {
  std::string Function;             // the payload function that logged it
  std::vector<std::string> Fields;  // the logged values

  const std::string& GetFunction() const { return Function; }
  const std::vector<std::string>& GetFields() const { return Fields; }
  static const codec::MessageType& Schema();
};

struct DryUplinkResult : codec::Record<DryUplinkResult> {
  std::vector<uint8_t> Payload;
  std::string Fields;  // JSON of what the converter returned
  bool Valid = false;
  std::vector<LogEntry> Logs;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  const std::string& GetFields() const { return Fields; }
  bool GetValid() const { return Valid; }
  const std::vector<LogEntry>& GetLogs() const { return Logs; }
  static const codec::MessageType& Schema();
};

struct DryDownlinkResult : codec::Record<DryDownlinkResult> {
  std::vector<uint8_t> Payload;
  std::vector<LogEntry> Logs;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  const std::vector<LogEntry>& GetLogs() const { return Logs; }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::handler
