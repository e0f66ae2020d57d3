// The payload records of the LoRaWAN 1.0 MAC commands.
//
// Every decoder checks the exact length first and makes no range checks;
// every encoder checks the ranges of its fields in the order listed here.
// Frequencies are in Hz and travel as their hundredth in 3 bytes, least
// significant first.
//
//   LinkADRReqPayload p;               // downlink 03 50 FF 00 01
//   p.DataRate == 5, p.ChMask[0..7] set, p.Redundancy.NbRep == 1
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lorawan/dl_settings.h"
#include "lorawan/mac_command.h"

namespace vyn::lorawan {

// Supplies Clone for a payload record.
template <class Derived>
class MACCommandPayloadOf : public MACCommandPayload {
 public:
  std::unique_ptr<MACCommandPayload> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// Sixteen channel-enabled flags; flag i is bit i mod 8 of byte i / 8.
struct ChMask : std::array<bool, 16> {
  Result<Bytes> MarshalBinary() const;
  // Exactly 2 bytes; sets the flags whose bits are set and leaves the others.
  Error UnmarshalBinary(ByteView data);
};

struct Redundancy {
  // ChMaskCntl in bits 4-6, NbRep in bits 0-3. Fails with "lorawan: max
  // value of NbRep is 15", then "lorawan: max value of ChMaskCntl is 7".
  Result<Bytes> MarshalBinary() const;
  Error UnmarshalBinary(ByteView data);

  uint8_t ChMaskCntl = 0;
  uint8_t NbRep = 0;
};

struct LinkCheckAnsPayload final : MACCommandPayloadOf<LinkCheckAnsPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t Margin = 0;
  uint8_t GwCnt = 0;
};

struct LinkADRReqPayload final : MACCommandPayloadOf<LinkADRReqPayload> {
  // "lorawan: the max value of DataRate is 15", "lorawan: the max value of
  // TXPower is 15", then the checks of Redundancy.
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t DataRate = 0;
  uint8_t TXPower = 0;
  lorawan::ChMask ChMask{};
  lorawan::Redundancy Redundancy;
};

struct LinkADRAnsPayload final : MACCommandPayloadOf<LinkADRAnsPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  bool ChannelMaskACK = false;
  bool DataRateACK = false;
  bool PowerACK = false;
};

struct DutyCycleReqPayload final : MACCommandPayloadOf<DutyCycleReqPayload> {
  // Accepts 0 to 15 and 255, else "lorawan: only a MaxDCycle value of 0 - 15
  // and 255 is allowed".
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t MaxDCycle = 0;
};

struct RX2SetupReqPayload final : MACCommandPayloadOf<RX2SetupReqPayload> {
  // The DLSettings byte, then the frequency.
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint32_t Frequency = 0;
  lorawan::DLSettings DLSettings;
};

struct RX2SetupAnsPayload final : MACCommandPayloadOf<RX2SetupAnsPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  bool ChannelACK = false;
  bool RX2DataRateACK = false;
  bool RX1DROffsetACK = false;
};

struct DevStatusAnsPayload final : MACCommandPayloadOf<DevStatusAnsPayload> {
  // Margin travels as a 6-bit two's complement number (-32 to 31).
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t Battery = 0;
  int8_t Margin = 0;
};

struct NewChannelReqPayload final : MACCommandPayloadOf<NewChannelReqPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t ChIndex = 0;
  uint32_t Freq = 0;
  uint8_t MaxDR = 0;
  uint8_t MinDR = 0;
};

struct NewChannelAnsPayload final : MACCommandPayloadOf<NewChannelAnsPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  bool ChannelFrequencyOK = false;
  bool DataRateRangeOK = false;
};

struct RXTimingSetupReqPayload final : MACCommandPayloadOf<RXTimingSetupReqPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t Delay = 0;
};

// A dwell-time setting: 1 (the 400 ms limit) sets its bit, any other value
// leaves it clear.
using DwellTime = int;
inline constexpr DwellTime DwellTimeNoLimit = 0;
inline constexpr DwellTime DwellTime400ms = 1;

struct TXParamSetupReqPayload final : MACCommandPayloadOf<TXParamSetupReqPayload> {
  // MaxEIRP must be one of the 16 values of the EIRP table, else "lorawan:
  // invalid MaxEIRP value".
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  DwellTime DownlinkDwelltime = DwellTimeNoLimit;
  DwellTime UplinkDwellTime = DwellTimeNoLimit;
  uint8_t MaxEIRP = 0;
};

struct DLChannelReqPayload final : MACCommandPayloadOf<DLChannelReqPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  uint8_t ChIndex = 0;
  uint32_t Freq = 0;
};

struct DLChannelAnsPayload final : MACCommandPayloadOf<DLChannelAnsPayload> {
  Error AppendBinary(Bytes& out) const override;
  Error UnmarshalBinary(ByteView data) override;
  JSON ToJSON() const override;
  bool UplinkFrequencyExists = false;
  bool ChannelFrequencyOK = false;
};

}  // namespace vyn::lorawan
