/*
 * Encodes and decodes the join-request and join-accept payloads and the frequency list a
 * join-accept may carry. Multi-byte identifiers are held most significant byte first and reversed
 * on the way in and out. Decoders check the total length before reading fields, and the
 * join-accept decoder uses that length alone to tell whether a list follows.
 */
#include "lorawan/join.h"

#include <nlohmann/json.hpp>

#include "lorawan/checks.h"

namespace vyn::lorawan {
namespace {

constexpr size_t kJoinRequestLength = 18;
constexpr size_t kJoinAcceptLength = 12;
constexpr size_t kCFListLength = 16;
constexpr FrequencyChecks kCFListChecks{"lorawan: max value of frequency is 2^24-1",
                                        "lorawan: frequency must be a multiple of 100", true};

}  // namespace

Error CFList::AppendBinary(Bytes& out) const {
  Writer w(out);
  for (uint32_t hz : *this) {
    // Must precede the division: hz / 100 would silently drop a remainder, and a quotient above
    // 0xFFFFFF does not fit in 3 bytes.
    if (Error err = CheckFrequency(hz, kCFListChecks)) return err;
    w.Uint24LE(hz / 100);
  }
  // Five frequencies fill 15 bytes; this one completes the 16. Decoding does not look at its
  // value.
  w.Byte(0);
  return Error();
}

Result<Bytes> CFList::MarshalBinary() const { return MarshalAppended(*this); }

Error CFList::UnmarshalBinary(ByteView data) {
  if (Error err = ExpectLength(data, kCFListLength)) return err;
  Reader r(data);
  for (uint32_t& hz : *this) {
    uint32_t hundredth = 0;
    if (!r.Uint24LE(hundredth)) break;  // unreachable: the length is checked
    // Bytes 18 4F 84 read as 0x844F18 = 8671000, giving 867100000 Hz. The largest product,
    // 1677721500, still fits in 32 bits.
    hz = hundredth * 100;
  }
  return Error();
}

Error JoinRequestPayload::AppendBinary(Bytes& out) const {
  Writer w(out);
  w.Reversed(AppEUI.bytes);
  w.Reversed(DevEUI.bytes);
  w.Reversed(DevNonce.bytes);
  return Error();
}

// The direction is ignored because the layout does not depend on it.
Error JoinRequestPayload::UnmarshalBinary(bool, ByteView data) {
  if (Error err = ExpectLength(data, kJoinRequestLength)) return err;
  Reader r(data);
  if (!r.Reversed(AppEUI.bytes) || !r.Reversed(DevEUI.bytes) || !r.Reversed(DevNonce.bytes)) {
    return ExpectLength({}, kJoinRequestLength);
  }
  return Error();
}

JSON JoinRequestPayload::ToJSON() const {
  return JSON{{"appEUI", AppEUI.String()}, {"devEUI", DevEUI.String()}, {"devNonce", DevNonce.String()}};
}

Error JoinAcceptPayload::AppendBinary(Bytes& out) const {
  // Checked before anything is written. A decoded RXDelay may exceed 15, and such a payload is
  // refused here when encoded again.
  if (RXDelay > 15) return errors::New("lorawan: the max value of RXDelay is 15");
  Writer w(out);
  w.Reversed(AppNonce.bytes);
  w.Reversed(NetID.bytes);
  w.Reversed(DevAddr.bytes);
  if (Error err = DLSettings.AppendBinary(out)) return err;
  w.Byte(RXDelay);
  if (CFList) return CFList->AppendBinary(out);
  return Error();
}

Error JoinAcceptPayload::UnmarshalBinary(bool, ByteView data) {
  // 12 is 3 + 3 + 4 bytes of identifiers plus one each for the settings and RXDelay.
  if (data.size() != kJoinAcceptLength && data.size() != kJoinAcceptLength + kCFListLength) {
    return errors::New("lorawan: 12 or 28 bytes of data are expected (28 bytes if CFList is present)");
  }
  Reader r(data);
  uint8_t settings = 0;
  if (!r.Reversed(AppNonce.bytes) || !r.Reversed(NetID.bytes) || !r.Reversed(DevAddr.bytes) ||
      !r.Byte(settings) || !r.Byte(RXDelay)) {
    return errors::New("lorawan: 12 or 28 bytes of data are expected (28 bytes if CFList is present)");
  }
  DLSettings.SetByte(settings);
  // After the length check either 0 or 16 bytes remain here.
  if (r.Remaining() == 0) return Error();
  CFList.emplace();
  return CFList->UnmarshalBinary(r.Rest());
}

JSON JoinAcceptPayload::ToJSON() const {
  // Without a list the key is still present, with a null value.
  JSON cflist = nullptr;
  if (CFList) cflist = JSON(std::vector<uint32_t>(CFList->begin(), CFList->end()));
  return JSON{{"appNonce", AppNonce.String()}, {"netID", NetID.String()},      {"devAddr", DevAddr.String()},
              {"dlSettings", DLSettings.ToJSON()}, {"rxDelay", RXDelay}, {"cFlist", cflist}};
}

}  // namespace vyn::lorawan
