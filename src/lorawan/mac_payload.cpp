/*
 * Converts the body of a data frame between bytes and the header, port and payload items. Decoding
 * starts in MACPayload, which reads the options' length from the FCtrl byte, cuts the header by it
 * and lets FHDR pass the options to ReadMACCommands; what follows is the port and one raw
 * DataPayload. For port 0, DecodeFRMPayloadToMACCommands is a separate second step that turns
 * those raw bytes into commands. Encoding appends everything to one buffer, so after an error that
 * buffer may hold part of a frame.
 */
#include "lorawan/mac_payload.h"

#include <nlohmann/json.hpp>

#include "common/format/format.h"
#include "lorawan/checks.h"

namespace vyn::lorawan {
namespace {

// Four address bytes, one FCtrl byte and two counter bytes.
constexpr size_t kFHDRMinLength = 7;
constexpr size_t kMaxFOptsLength = 15;

// A list as a JSON array, or null when it is empty.
template <class List, class ToJSON>
JSON ArrayOrNull(const List& items, ToJSON to_json) {
  if (items.empty()) return nullptr;
  JSON out = JSON::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace

// ADR and ACK with three option bytes give 0x80 | 0x20 | 3 = 0xA3. The mask keeps the length out
// of the flag bits.
uint8_t FCtrl::Byte() const {
  return static_cast<uint8_t>((ADR ? 0x80 : 0) | (ADRACKReq ? 0x40 : 0) | (ACK ? 0x20 : 0) |
                              (FPending ? 0x10 : 0) | (fopts_len_ & 0x0F));
}

void FCtrl::SetByte(uint8_t b) {
  ADR = (b & 0x80) != 0;
  ADRACKReq = (b & 0x40) != 0;
  ACK = (b & 0x20) != 0;
  FPending = (b & 0x10) != 0;
  fopts_len_ = b & 0x0F;
}

// The length is tested before Byte() masks it; otherwise 16 would silently be encoded as 0.
Result<Bytes> FCtrl::MarshalBinary() const {
  if (fopts_len_ > 15) return errors::New("lorawan: max value of FOptsLen is 15");
  return Bytes{Byte()};
}

// The byte goes through a local variable, so a wrong length leaves the flags as they were.
Error FCtrl::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  SetByte(b);
  return Error();
}

JSON FCtrl::ToJSON() const {
  return JSON{{"adr", ADR}, {"adrAckReq", ADRACKReq}, {"ack", ACK}, {"fPending", FPending}};
}

Error FHDR::AppendBinary(Bytes& out) const {
  Writer w(out);
  w.Reversed(DevAddr.bytes);
  // Positions are kept as indexes, not pointers, because appending can move the buffer. They also
  // allow `out` to hold earlier bytes, such as those in front of the header.
  size_t fctrl_at = out.size();
  w.Byte(0);  // FCtrl, set once the options' length is known
  w.Uint16LE(FCnt);
  size_t options_at = out.size();
  for (const MACCommand& command : FOpts) {
    if (Error err = command.AppendBinary(out)) return err;
  }
  size_t options_length = out.size() - options_at;
  if (options_length > kMaxFOptsLength) return errors::New("lorawan: max number of FOpts bytes is 15");
  // The measured length goes into a copy, as this method is const. A length left in FCtrl by an
  // earlier decode has no influence.
  lorawan::FCtrl fctrl = FCtrl;
  fctrl.fopts_len_ = static_cast<uint8_t>(options_length);
  out[fctrl_at] = fctrl.Byte();
  return Error();
}

Result<Bytes> FHDR::MarshalBinary() const { return MarshalAppended(*this); }

// FOpts is not cleared first, so decoding into a used header keeps its earlier options in front of
// the new ones.
Error FHDR::UnmarshalBinary(bool uplink, ByteView data) {
  if (data.size() < kFHDRMinLength) return errors::New("lorawan: at least 7 bytes are expected");
  Reader r(data);
  uint8_t fctrl = 0;
  uint16_t fcnt = 0;
  if (!r.Reversed(DevAddr.bytes) || !r.Byte(fctrl) || !r.Uint16LE(fcnt)) {
    return errors::New("lorawan: at least 7 bytes are expected");
  }
  FCtrl.SetByte(fctrl);
  FCnt = fcnt;
  if (r.Remaining() == 0) return Error();  // no options, the usual case
  return ReadMACCommands(uplink, r.Rest(), FOpts);
}

JSON FHDR::ToJSON() const {
  return JSON{{"devAddr", DevAddr.String()},
              {"fCtrl", FCtrl.ToJSON()},
              {"fCnt", FCnt},
              {"fOpts", ArrayOrNull(FOpts, [](const MACCommand& c) { return c.ToJSON(); })}};
}

Error MACPayload::AppendBinary(Bytes& out) const {
  if (Error err = FHDR.AppendBinary(out)) return err;
  // Tests whether a port is present, not whether it is zero: port 0 is a real value that marks MAC
  // commands as the payload.
  if (!FPort) {
    if (!FRMPayload.empty()) return errors::New("lorawan: FPort must be set when FRMPayload is not empty");
    return Error();
  }
  if (*FPort == 0 && !FHDR.FOpts.empty()) return errors::New("lorawan: FPort must not be 0 when FOpts are set");
  Writer(out).Byte(*FPort);
  return AppendPayload(out);
}

Error MACPayload::AppendPayload(Bytes& out) const {
  for (const owned::Owned<lorawan::Payload>& item : FRMPayload) {
    if (!item) return errors::New("lorawan: FRMPayload item should not be nil");
    // The usual item: its bytes, without a call through the base.
    if (const auto* data = item.As<DataPayload>()) {
      Writer(out).Append(data->Bytes);
      continue;
    }
    // An absent FPort also compares unequal to 0, so commands are refused then too. The test is
    // needed here because MarshalPayload gets here without the checks of AppendBinary.
    if (FPort != 0 && item.As<MACCommand>() != nullptr) {
      return errors::New("lorawan: a MAC command is only allowed when FPort=0");
    }
    if (Error err = item->AppendBinary(out)) return err;
  }
  return Error();
}

Result<Bytes> MACPayload::MarshalPayload() const {
  Bytes out;
  if (Error err = AppendPayload(out)) return err;
  return out;
}

Error MACPayload::UnmarshalBinary(bool uplink, ByteView data) {
  // The options' length sits in the FCtrl byte, the fifth of the header.
  ByteView fixed;
  // A temporary reader only peeks at the fixed part; `r` below starts again at the first byte.
  if (!Reader(data).Take(kFHDRMinLength, fixed)) return errors::New("lorawan: at least 7 bytes needed to decode FHDR");
  // An FCtrl byte of 0x83 announces 3 option bytes and makes the header 10 bytes long.
  size_t options = fixed[4] & 0x0F;
  Reader r(data);
  ByteView header;
  if (!r.Take(kFHDRMinLength + options, header)) return errors::New("lorawan: not enough bytes to decode FHDR");
  if (Error err = FHDR.UnmarshalBinary(uplink, header)) return err;
  uint8_t port = 0;
  // A frame may end after its header, in which case FPort is not assigned.
  if (!r.Byte(port)) return Error();
  FPort = port;
  if (r.Remaining() == 0) return Error();
  // Compares the announced length, not the decoded commands, so options that were skipped with a
  // warning still count. A port 0 without payload bytes has already returned above.
  if (port == 0 && options != 0) return errors::New("lorawan: FPort must not be 0 when FOpts are set");
  ByteView rest = r.Rest();
  FRMPayload.clear();
  FRMPayload.emplace_back(std::make_unique<DataPayload>(Bytes(rest.begin(), rest.end())));
  return Error();
}

Error MACPayload::DecodeFRMPayloadToMACCommands(bool uplink) {
  if (FPort != 0) return errors::New("lorawan: FPort must be 0 when calling decodeFRMPayloadToMACCommands");
  if (FRMPayload.size() != 1) return errors::New("lorawan: exactly 1 Payload was expected in FRMPayload");
  // A null item also ends up in the error branch, where it is named "<nil>".
  auto* data = FRMPayload[0].As<DataPayload>();
  if (data == nullptr) {
    return errors::New(format::Sprintf("lorawan: expected *DataPayload, got %s",
                                       FRMPayload[0] ? FRMPayload[0]->TypeName() : "<nil>"));
  }
  // The bytes must be moved out before clear() destroys the item that owns them.
  Bytes bytes = std::move(data->Bytes);
  FRMPayload.clear();
  std::vector<MACCommand> commands;
  // The error is held back until the commands are stored, so those read before a truncated one
  // survive. The raw bytes are gone by then in either case.
  Error err = ReadMACCommands(uplink, bytes, commands);
  for (MACCommand& command : commands) FRMPayload.emplace_back(std::make_unique<MACCommand>(std::move(command)));
  return err;
}

JSON MACPayload::ToJSON() const {
  return JSON{{"fhdr", FHDR.ToJSON()},
              {"fPort", FPort ? JSON(*FPort) : JSON(nullptr)},
              {"frmPayload", ArrayOrNull(FRMPayload, [](const owned::Owned<lorawan::Payload>& p) {
                 return p ? p->ToJSON() : JSON(nullptr);
               })}};
}

}  // namespace vyn::lorawan
