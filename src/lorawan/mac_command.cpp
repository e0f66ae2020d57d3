/*
 * Encodes and decodes MAC commands, each an identifier byte followed by a payload whose type and
 * size depend on direction and identifier. One table drives both lookups: ReadMACCommands uses its
 * sizes to cut a byte run into commands, and MACCommand::UnmarshalBinary uses its factories to
 * create the payload that decodes the rest. A size that disagrees with its payload's real length
 * would therefore misplace the commands after it.
 */
#include "lorawan/mac_command.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/format/format.h"
#include "lorawan/mac_payloads.h"
#include "lorawan/warning.h"

namespace vyn::lorawan {
namespace {

// One entry of the MAC command table.
struct mac_payload_info {
  // Payload bytes only; the identifier byte is not counted.
  int size = 0;
  std::unique_ptr<MACCommandPayload> (*payload)() = nullptr;
};

// The lambda captures nothing, so it converts to the plain function pointer the table stores.
template <class T>
mac_payload_info Entry(int size) {
  return {size, [] { return std::unique_ptr<MACCommandPayload>(std::make_unique<T>()); }};
}

// The MAC command table, indexed by direction (uplink = 1) and identifier.
// Only identifiers 2 to 10 carry payloads; every pair without an entry,
// proprietary identifiers included, is a bare identifier byte. The table is
// immutable once built, so lookups need no lock.
using DirectionTable = std::array<mac_payload_info, 11>;
const std::array<DirectionTable, 2>& macPayloadRegistry() {
  static const std::array<DirectionTable, 2> table = [] {
    // Value-initialised, so slots not filled below keep a null factory, which Lookup treats as no
    // entry.
    std::array<DirectionTable, 2> t{};
    DirectionTable& down = t[0];
    down[LinkCheckAns] = Entry<LinkCheckAnsPayload>(2);
    down[LinkADRReq] = Entry<LinkADRReqPayload>(4);
    down[DutyCycleReq] = Entry<DutyCycleReqPayload>(1);
    down[RXParamSetupReq] = Entry<RX2SetupReqPayload>(4);
    down[NewChannelReq] = Entry<NewChannelReqPayload>(5);
    down[RXTimingSetupReq] = Entry<RXTimingSetupReqPayload>(1);
    down[TXParamSetupReq] = Entry<TXParamSetupReqPayload>(1);
    down[DLChannelReq] = Entry<DLChannelReqPayload>(4);
    DirectionTable& up = t[1];
    up[LinkADRAns] = Entry<LinkADRAnsPayload>(1);
    up[RXParamSetupAns] = Entry<RX2SetupAnsPayload>(1);
    up[DevStatusAns] = Entry<DevStatusAnsPayload>(2);
    up[NewChannelAns] = Entry<NewChannelAnsPayload>(1);
    up[DLChannelAns] = Entry<DLChannelAnsPayload>(1);
    return t;
  }();
  return table;
}

const mac_payload_info* Lookup(bool uplink, CID cid) {
  const DirectionTable& table = macPayloadRegistry()[uplink ? 1 : 0];
  // The bound is tested first because identifiers above 10 would index past the table.
  if (cid >= table.size() || table[cid].payload == nullptr) return nullptr;
  return &table[cid];
}

Error InvalidCID(CID cid) { return errors::New(format::Sprintf("lorawan: invalid CID %x", uint8_t(cid))); }

}  // namespace

std::string CID::String() const {
  static constexpr std::array<std::string_view, 9> kNames = {
      "LinkCheckReq",   "LinkADRReq",       "DutyCycleReq",    "RXParamSetupReq", "DevStatusReq",
      "NewChannelReq", "RXTimingSetupReq", "TXParamSetupReq", "DLChannelReq"};
  // Names start at identifier 2, hence the offset. Direction is not known here, so an uplink
  // answer also prints under its request's name.
  if (value_ >= 2 && value_ <= 10) return std::string(kNames[value_ - 2]);
  return format::Sprintf("CID(%d)", value_);
}

Result<MACPayloadAndSize> GetMACPayloadAndSize(bool uplink, CID cid) {
  const mac_payload_info* info = Lookup(uplink, cid);
  if (info == nullptr) {
    return errors::New(format::Sprintf("lorawan: payload unknown for uplink=%v and CID=%v", uplink, cid));
  }
  // The factory runs on each call, so the caller owns a new payload shared with no other command.
  return MACPayloadAndSize{info->payload(), info->size};
}

Error MACCommand::AppendBinary(Bytes& out) const {
  if (!CID.IsValid()) return InvalidCID(CID);
  Writer(out).Byte(CID);
  if (!Payload) return Error();
  return Payload->AppendBinary(out);
}

Error MACCommand::UnmarshalBinary(bool uplink, ByteView data) {
  Reader r(data);
  uint8_t cid = 0;
  if (!r.Byte(cid)) return errors::New("lorawan: at least 1 byte of data is expected");
  CID = cid;
  if (!CID.IsValid()) return InvalidCID(CID);
  // A lone identifier is accepted before the table is consulted, even where an entry exists; the
  // payload is not created in that case.
  if (r.Remaining() == 0) return Error();
  Result<MACPayloadAndSize> found = GetMACPayloadAndSize(uplink, CID);
  if (!found.ok()) return found.error();
  Payload = std::move(found->payload);
  return Payload->UnmarshalBinary(r.Rest());
}

JSON MACCommand::ToJSON() const {
  return JSON{{"cid", CID.String()}, {"payload", Payload ? Payload->ToJSON() : JSON(nullptr)}};
}

Error ReadMACCommands(bool uplink, ByteView data, std::vector<MACCommand>& out) {
  Reader r(data);
  uint8_t cid = 0;
  // Peek leaves the identifier unread, so the Take below includes it in the slice, as
  // UnmarshalBinary expects.
  while (r.Peek(cid)) {
    const mac_payload_info* info = Lookup(uplink, cid);
    ByteView command;
    // A downlink LinkADRReq takes 1 + 4 bytes, an uplink LinkADRAns 1 + 1, and an identifier
    // without an entry just 1. If too few bytes remain, commands already decoded stay in the
    // output.
    if (!r.Take(1 + (info ? info->size : 0), command)) return errors::New("lorawan: not enough remaining bytes");
    MACCommand decoded;
    if (Error err = decoded.UnmarshalBinary(uplink, command)) {
      Warn(format::Sprintf("warning: unmarshal mac-command error (skipping remaining mac-command bytes): %s",
                           err.Text()));
      // A command that does not decode ends the run with a warning, not an error, so the caller
      // keeps the commands before it.
      return Error();
    }
    out.push_back(std::move(decoded));
  }
  return Error();
}

}  // namespace vyn::lorawan
