/*
 * Packs and unpacks the payload record of each MAC command, including the channel mask and
 * redundancy parts that LinkADRReq is built from. Encoders check ranges and append to the caller's
 * buffer; decoders insist on the exact length but accept field values that the encoder would
 * refuse, so a decoded record does not necessarily encode again. Some decoders only switch flags
 * on and rely on starting from a zero-valued object, which is what GetMACPayloadAndSize supplies.
 * The small helpers for bits and frequencies keep both directions in step.
 */
#include "lorawan/mac_payloads.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "lorawan/checks.h"

namespace vyn::lorawan {
namespace {

// The position of a value is what travels, in 4 bits, so the order and the 16 entries are part of
// the wire format.
constexpr std::array<uint8_t, 16> kEIRPTable = {8, 10, 12, 13, 14, 16, 18, 20, 21, 24, 26, 27, 29, 30, 33, 36};

// The checks of the channel commands (NewChannelReq, DLChannelReq).
constexpr FrequencyChecks kFreqChecks{"lorawan: max value of Freq is 2^24 - 1",
                                      "lorawan: Freq must be a multiple of 100", false};
// Separate from the checks above because the error texts name another field and are spaced
// differently; the tests compare them literally.
constexpr FrequencyChecks kRX2FrequencyChecks{"lorawan: max value of Frequency is 2^24-1",
                                              "lorawan: Frequency must be a multiple of 100", false};

// With HasBit this defines bit 0 as the lowest bit; the encoder and decoder of a record must use
// the same numbers.
uint8_t Bit(bool set, int bit) { return static_cast<uint8_t>(set ? 1 << bit : 0); }
bool HasBit(uint8_t b, int bit) { return (b >> bit & 1) != 0; }

// Frequencies travel as their hundredth in 3 bytes (checked by the caller).
void WriteFrequency(Writer& w, uint32_t hz) { w.Uint24LE(hz / 100); }
// Bytes 28 76 84 read as 0x847628 = 8681000 and give 868100000 Hz. The largest value, 0xFFFFFF *
// 100 = 1677721500, fits in uint32_t.
uint32_t ReadFrequency(Reader& r) {
  uint32_t hundredth = 0;
  if (!r.Uint24LE(hundredth)) return 0;  // unreachable: lengths are checked first
  return hundredth * 100;
}

}  // namespace

JSON MACCommandPayload::ToJSON() const { return nullptr; }

// Channel i goes to bit i % 8 of byte i / 8, so channel 9 sets 0x02 in the second byte. This
// equals the little-endian 16-bit number that UnmarshalBinary reads.
Result<Bytes> ChMask::MarshalBinary() const {
  Bytes out(2, 0);
  for (size_t i = 0; i < size(); i++) out[i / 8] |= Bit((*this)[i], int(i % 8));
  return out;
}

Error ChMask::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 2)) return err;
  Reader r(data);
  uint16_t bits = 0;
  // Cannot happen after the length check; passing an empty view merely produces the same length
  // error.
  if (!r.Uint16LE(bits)) return ExpectLength({}, 2);
  for (size_t i = 0; i < size(); i++) {
    // Only set bits are written, so flags that were true before stay true. Decode into a fresh
    // mask to get exactly the bits received.
    if ((bits >> i & 1) != 0) (*this)[i] = true;
  }
  return Error();
}

Result<Bytes> Redundancy::MarshalBinary() const {
  // Tested before ChMaskCntl, which decides the message when both are too large. Control 7 and
  // repetition 2 pack into 0x72.
  if (NbRep > 15) return errors::New("lorawan: max value of NbRep is 15");
  if (ChMaskCntl > 7) return errors::New("lorawan: max value of ChMaskCntl is 7");
  return Bytes{static_cast<uint8_t>(ChMaskCntl << 4 | NbRep)};
}

Error Redundancy::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  // Bit 7 is dropped: 0xF2 decodes to control 7 and repetition 2, and encodes back as 0x72.
  ChMaskCntl = (b >> 4) & 0x07;
  NbRep = b & 0x0F;
  return Error();
}

// Both fields use the full range of a byte, so there is nothing to check.
Error LinkCheckAnsPayload::AppendBinary(Bytes& out) const {
  Writer(out).Byte(Margin);
  Writer(out).Byte(GwCnt);
  return Error();
}
Error LinkCheckAnsPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 2)) return err;
  Reader r(data);
  if (!r.Byte(Margin) || !r.Byte(GwCnt)) return ExpectLength({}, 2);
  return Error();
}
JSON LinkCheckAnsPayload::ToJSON() const { return JSON{{"margin", Margin}, {"gwCnt", GwCnt}}; }

Error LinkADRReqPayload::AppendBinary(Bytes& out) const {
  if (DataRate > 15) return errors::New("lorawan: the max value of DataRate is 15");
  if (TXPower > 15) return errors::New("lorawan: the max value of TXPower is 15");
  // Encoded before the first write, so a range error here leaves `out` untouched. The mask has no
  // range to violate, which is why its result is used below without a test.
  Result<Bytes> redundancy = Redundancy.MarshalBinary();
  if (!redundancy.ok()) return redundancy.error();
  Writer w(out);
  w.Byte(static_cast<uint8_t>(DataRate << 4 | TXPower));
  w.Append(*ChMask.MarshalBinary());
  w.Append(*redundancy);
  return Error();
}
// The four bytes split into one for rate and power, two for the mask and one for redundancy. In 50
// FF00 01 the first byte gives data rate 5 and power 0.
Error LinkADRReqPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 4)) return err;
  Reader r(data);
  uint8_t rate = 0;
  ByteView mask;
  if (!r.Byte(rate) || !r.Take(2, mask)) return ExpectLength({}, 4);
  DataRate = rate >> 4;
  TXPower = rate & 0x0F;
  if (Error err = ChMask.UnmarshalBinary(mask)) return err;
  return Redundancy.UnmarshalBinary(r.Rest());
}
JSON LinkADRReqPayload::ToJSON() const {
  JSON mask = JSON::array();
  for (bool enabled : ChMask) mask.push_back(enabled);
  return JSON{{"dataRate", DataRate},
              {"txPower", TXPower},
              {"chMask", mask},
              {"redundancy", JSON{{"chMaskCntl", Redundancy.ChMaskCntl}, {"nbRep", Redundancy.NbRep}}}};
}

Error LinkADRAnsPayload::AppendBinary(Bytes& out) const {
  Writer(out).Byte(Bit(ChannelMaskACK, 0) | Bit(DataRateACK, 1) | Bit(PowerACK, 2));
  return Error();
}
// Acknowledgements are only switched on: 0x07 sets all three, while 0x00 changes nothing in a
// reused object.
Error LinkADRAnsPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  if (HasBit(b, 0)) ChannelMaskACK = true;
  if (HasBit(b, 1)) DataRateACK = true;
  if (HasBit(b, 2)) PowerACK = true;
  return Error();
}
JSON LinkADRAnsPayload::ToJSON() const {
  return JSON{{"channelMaskAck", ChannelMaskACK}, {"dataRateAck", DataRateACK}, {"powerAck", PowerACK}};
}

Error DutyCycleReqPayload::AppendBinary(Bytes& out) const {
  // 255 is the one value accepted beyond the 4-bit range; 16 to 254 are refused. The decoder below
  // stores any byte.
  if (MaxDCycle > 15 && MaxDCycle != 255) {
    return errors::New("lorawan: only a MaxDCycle value of 0 - 15 and 255 is allowed");
  }
  Writer(out).Byte(MaxDCycle);
  return Error();
}
Error DutyCycleReqPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  MaxDCycle = b;
  return Error();
}
JSON DutyCycleReqPayload::ToJSON() const { return JSON{{"maxDCycle", MaxDCycle}}; }

Error RX2SetupReqPayload::AppendBinary(Bytes& out) const {
  // The frequency is checked before the settings are appended, so its error wins when both are
  // wrong and nothing has been written. On the wire the settings byte still comes first.
  if (Error err = CheckFrequency(Frequency, kRX2FrequencyChecks)) return err;
  if (Error err = DLSettings.AppendBinary(out)) return err;
  Writer w(out);
  WriteFrequency(w, Frequency);
  return Error();
}
Error RX2SetupReqPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 4)) return err;
  Reader r(data);
  uint8_t settings = 0;
  // The length check guarantees the byte. It has to be consumed before ReadFrequency, which
  // continues at the reader's position.
  if (r.Byte(settings)) DLSettings.SetByte(settings);
  Frequency = ReadFrequency(r);
  return Error();
}
JSON RX2SetupReqPayload::ToJSON() const {
  return JSON{{"frequency", Frequency}, {"dlSettings", DLSettings.ToJSON()}};
}

Error RX2SetupAnsPayload::AppendBinary(Bytes& out) const {
  Writer(out).Byte(Bit(ChannelACK, 0) | Bit(RX2DataRateACK, 1) | Bit(RX1DROffsetACK, 2));
  return Error();
}
Error RX2SetupAnsPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  // Assigned from the byte, set or clear, unlike the flags of LinkADRAns, so a reused object is
  // fully overwritten. 0x05 means channel and offset accepted, data rate refused.
  ChannelACK = HasBit(b, 0);
  RX2DataRateACK = HasBit(b, 1);
  RX1DROffsetACK = HasBit(b, 2);
  return Error();
}
JSON RX2SetupAnsPayload::ToJSON() const {
  return JSON{{"channelAck", ChannelACK}, {"rx2DataRateAck", RX2DataRateACK}, {"rx1DROffsetAck", RX1DROffsetACK}};
}

// The margin travels as a 6-bit two's complement number: -1 becomes 63 (0x3F) and -32 becomes 32
// (0x20). The two limits are what keeps bits 6 and 7 clear.
Error DevStatusAnsPayload::AppendBinary(Bytes& out) const {
  if (Margin < -32) return errors::New("lorawan: min value of Margin is -32");
  if (Margin > 31) return errors::New("lorawan: max value of Margin is 31");
  Writer(out).Byte(Battery);
  Writer(out).Byte(static_cast<uint8_t>(Margin < 0 ? Margin + 64 : Margin));
  return Error();
}
Error DevStatusAnsPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 2)) return err;
  Reader r(data);
  uint8_t margin = 0;
  if (!r.Byte(Battery) || !r.Byte(margin)) return ExpectLength({}, 2);
  // Bits 6-7 are not masked: a byte above 63 wraps in the signed field.
  Margin = static_cast<int8_t>(margin <= 31 ? margin : margin - 64);
  return Error();
}
JSON DevStatusAnsPayload::ToJSON() const { return JSON{{"battery", Battery}, {"margin", Margin}}; }

Error NewChannelReqPayload::AppendBinary(Bytes& out) const {
  // All checks come before the first write, so a refused record adds no bytes to the buffer.
  if (Error err = CheckFrequency(Freq, kFreqChecks)) return err;
  if (MaxDR > 15) return errors::New("lorawan: max value of MaxDR is 15");
  if (MinDR > 15) return errors::New("lorawan: max value of MinDR is 15");
  Writer w(out);
  w.Byte(ChIndex);
  WriteFrequency(w, Freq);
  // MaxDR takes the high half: a maximum of 5 and a minimum of 0 give 0x50. A value above 15 would
  // lose its upper bits or spill into the other half, hence the checks.
  w.Byte(static_cast<uint8_t>(MaxDR << 4 | MinDR));
  return Error();
}
Error NewChannelReqPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 5)) return err;
  Reader r(data);
  uint8_t dr = 0;
  // Five bytes are known to be present, so neither early return is taken.
  if (!r.Byte(ChIndex)) return Error();
  Freq = ReadFrequency(r);
  if (!r.Byte(dr)) return Error();
  MaxDR = dr >> 4;
  MinDR = dr & 0x0F;
  return Error();
}
JSON NewChannelReqPayload::ToJSON() const {
  return JSON{{"chIndex", ChIndex}, {"freq", Freq}, {"maxDR", MaxDR}, {"minDR", MinDR}};
}

Error NewChannelAnsPayload::AppendBinary(Bytes& out) const {
  Writer(out).Byte(Bit(ChannelFrequencyOK, 0) | Bit(DataRateRangeOK, 1));
  return Error();
}
Error NewChannelAnsPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  ChannelFrequencyOK = HasBit(b, 0);
  DataRateRangeOK = HasBit(b, 1);
  return Error();
}
JSON NewChannelAnsPayload::ToJSON() const {
  return JSON{{"channelFrequencyOK", ChannelFrequencyOK}, {"dataRateRangeOK", DataRateRangeOK}};
}

Error RXTimingSetupReqPayload::AppendBinary(Bytes& out) const {
  // Applies to encoding only: a received byte above 15 is kept in Delay and then refused here if
  // the record is encoded again.
  if (Delay > 15) return errors::New("lorawan: the max value of Delay is 15");
  Writer(out).Byte(Delay);
  return Error();
}
Error RXTimingSetupReqPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  Delay = b;
  return Error();
}
JSON RXTimingSetupReqPayload::ToJSON() const { return JSON{{"delay", Delay}}; }

Error TXParamSetupReqPayload::AppendBinary(Bytes& out) const {
  // Only exact table values can be sent, with no rounding to a neighbour: 18 is found at position
  // 6, while 9 is an error.
  const auto* found = std::find(kEIRPTable.begin(), kEIRPTable.end(), MaxEIRP);
  if (found == kEIRPTable.end()) return errors::New("lorawan: invalid MaxEIRP value");
  auto position = static_cast<uint8_t>(found - kEIRPTable.begin());
  // Any dwell time other than DwellTime400ms is sent as a clear bit. Uplink dwell time set with a
  // MaxEIRP of 26 gives 0x10 | 10 = 0x1A.
  Writer(out).Byte(Bit(DownlinkDwelltime == DwellTime400ms, 5) | Bit(UplinkDwellTime == DwellTime400ms, 4) |
                position);
  return Error();
}
Error TXParamSetupReqPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  // The dwell times are only raised, so a clear bit leaves the earlier value of a reused object in
  // place.
  if (HasBit(b, 4)) UplinkDwellTime = DwellTime400ms;
  if (HasBit(b, 5)) DownlinkDwelltime = DwellTime400ms;
  // Masking to 4 bits keeps the index within the 16 entries, so every byte yields a value that can
  // be encoded again; bits 6 and 7 are ignored.
  MaxEIRP = kEIRPTable[b & 0x0F];
  return Error();
}
JSON TXParamSetupReqPayload::ToJSON() const {
  return JSON{{"downlinkDwellTime", DownlinkDwelltime}, {"uplinkDwellTime", UplinkDwellTime}, {"maxEIRP", MaxEIRP}};
}

Error DLChannelReqPayload::AppendBinary(Bytes& out) const {
  if (Error err = CheckFrequency(Freq, kFreqChecks)) return err;
  Writer w(out);
  w.Byte(ChIndex);
  WriteFrequency(w, Freq);
  return Error();
}
// One index byte and three frequency bytes: 02 287684 is channel 2 at 868100000 Hz.
Error DLChannelReqPayload::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, 4)) return err;
  Reader r(data);
  if (!r.Byte(ChIndex)) return Error();
  Freq = ReadFrequency(r);
  return Error();
}
JSON DLChannelReqPayload::ToJSON() const { return JSON{{"chIndex", ChIndex}, {"freq", Freq}}; }

Error DLChannelAnsPayload::AppendBinary(Bytes& out) const {
  // Bit 0 is the channel frequency although ToJSON lists the uplink flag first; 0x02 therefore
  // means that only the uplink frequency exists.
  Writer(out).Byte(Bit(ChannelFrequencyOK, 0) | Bit(UplinkFrequencyExists, 1));
  return Error();
}
Error DLChannelAnsPayload::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  ChannelFrequencyOK = HasBit(b, 0);
  UplinkFrequencyExists = HasBit(b, 1);
  return Error();
}
JSON DLChannelAnsPayload::ToJSON() const {
  return JSON{{"uplinkFrequencyExists", UplinkFrequencyExists}, {"channelFrequencyOK", ChannelFrequencyOK}};
}

}  // namespace vyn::lorawan
