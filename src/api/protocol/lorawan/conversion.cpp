// Message <-> frame conversion, and the MIC and payload cipher operations
// that the message form gets through it.
#include "api/protocol/lorawan/conversion.h"

#include <algorithm>

#include "lorawan/join.h"
#include "lorawan/mac_payload.h"

namespace vyn::protocol::lorawan {
namespace frame = ::vyn::lorawan;

namespace {

// Identifiers move between the two sides by copying their stored bytes.
template <class To, class From>
To Copy(const From& from) {
  To to;
  // The direction is chosen at compile time: the frame codec's types have a `bytes` member, the
  // message types offer Array(). Nothing checks lengths, so both types must hold the same number
  // of bytes.
  if constexpr (requires { from.bytes; }) std::copy(from.bytes.begin(), from.bytes.end(), to.Array().begin());
  else std::copy(from.Array().begin(), from.Array().end(), to.bytes.begin());
  return to;
}

frame::AES128Key FrameKey(const types::AES128Key& key) { return Copy<frame::AES128Key>(key); }

// Drops the higher bits without an error: 259 becomes 3 and 300 becomes 44.
uint8_t Low8(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

// The payload travels as opaque bytes, so no knowledge of the single commands is needed here.
frame::MACCommand MACCommand::ToMACCommand() const {
  return frame::MACCommand(frame::CID(Low8(CID)), std::make_unique<OpaqueMACCommandPayload>(Payload));
}

MACCommand MACCommandFromMACCommand(const frame::MACCommand& command) {
  MACCommand out;
  out.CID = static_cast<uint8_t>(command.CID);
  if (command.Payload) {
    Result<Bytes> bytes = command.Payload->MarshalBinary();
    if (bytes.ok()) out.Payload = std::move(*bytes);
  }
  return out;
}

std::unique_ptr<frame::Payload> Message_MACPayload::Payload() const {
  // A member whose record is absent gives a null payload, which the codec later refuses to encode.
  if (!MACPayload) return nullptr;
  const lorawan::MACPayload& m = *MACPayload;
  auto p = std::make_unique<frame::MACPayload>();
  p->FHDR.DevAddr = Copy<frame::DevAddr>(m.FHDR.DevAddr);
  p->FHDR.FCtrl.ADR = m.FHDR.FCtrl.ADR;
  p->FHDR.FCtrl.ADRACKReq = m.FHDR.FCtrl.ADRAckReq;
  p->FHDR.FCtrl.ACK = m.FHDR.FCtrl.Ack;
  p->FHDR.FCtrl.FPending = m.FHDR.FCtrl.FPending;
  p->FHDR.FCnt = m.FHDR.FCnt;
  for (const lorawan::MACCommand& c : m.FHDR.FOpts) p->FHDR.FOpts.push_back(c.ToMACCommand());
  // Zero and negative ports leave the frame's port unset. Larger values keep their low 8 bits, so
  // 300 is sent as 44.
  if (m.FPort > 0) p->FPort = Low8(static_cast<uint32_t>(m.FPort));
  if (!m.FRMPayload.empty()) {
    p->FRMPayload.emplace_back(std::make_unique<frame::DataPayload>(m.FRMPayload));
    // A payload on the air must follow a port byte, so a port left unset above becomes an explicit
    // 0. With FPort -1 and one payload byte the frame gets port 0; with no payload it gets no port
    // at all.
    if (!p->FPort) p->FPort = 0;
  }
  return p;
}

std::unique_ptr<frame::Payload> Message_JoinRequestPayload::Payload() const {
  if (!JoinRequestPayload) return nullptr;
  auto p = std::make_unique<frame::JoinRequestPayload>();
  p->AppEUI = Copy<frame::EUI64>(JoinRequestPayload->AppEUI);
  p->DevEUI = Copy<frame::EUI64>(JoinRequestPayload->DevEUI);
  p->DevNonce = Copy<frame::DevNonce>(JoinRequestPayload->DevNonce);
  return p;
}

std::unique_ptr<frame::Payload> Message_JoinAcceptPayload::Payload() const {
  if (!JoinAcceptPayload) return nullptr;
  const lorawan::JoinAcceptPayload& m = *JoinAcceptPayload;
  // Enciphered bytes take precedence: when they are present the clear fields are ignored, even if
  // set.
  if (!m.Encrypted.empty()) return std::make_unique<frame::DataPayload>(m.Encrypted);
  auto p = std::make_unique<frame::JoinAcceptPayload>();
  p->AppNonce = Copy<frame::AppNonce>(m.AppNonce);
  p->NetID = Copy<frame::NetID>(m.NetID);
  p->DevAddr = Copy<frame::DevAddr>(m.DevAddr);
  p->DLSettings.RX1DROffset = Low8(m.DLSettings.Rx1DROffset);
  p->DLSettings.RX2DataRate = Low8(m.DLSettings.Rx2DR);
  p->RXDelay = Low8(m.RxDelay);
  // The frame's channel list has five entries. The size check also bounds the copy below, which
  // has no check of its own; a list of any other length is left out silently.
  if (m.CFList && m.CFList->Freq.size() == 5) {
    p->CFList.emplace();
    std::copy(m.CFList->Freq.begin(), m.CFList->Freq.end(), p->CFList->begin());
  }
  return p;
}

// Builds a new frame on each call, so changes made to the result do not reach the message.
frame::PHYPayload Message::PHYPayload() const {
  frame::PHYPayload phy;
  phy.MHDR.MType = Low8(static_cast<uint32_t>(MHDR.MType));
  phy.MHDR.Major = Low8(static_cast<uint32_t>(MHDR.Major));
  std::visit(
      [&](const auto& member) {
        // The empty alternative has no Payload() method, so the branch must be removed at compile
        // time. The frame then keeps no payload.
        if constexpr (!std::is_same_v<std::decay_t<decltype(member)>, std::monostate>) {
          phy.MACPayload = member.Payload();
        }
      },
      Payload);
  // A short MIC is filled up with zeros and a long one cut: AA BB gives AA BB 00 00, and six bytes
  // keep their first four.
  std::copy_n(MIC.begin(), std::min<size_t>(MIC.size(), 4), phy.MIC.bytes.begin());
  return phy;
}

// An encoding error shows only as an empty result. Callers that need the reason call MarshalBinary
// on PHYPayload() instead.
Bytes Message::PHYPayloadBytes() const {
  Result<Bytes> bytes = PHYPayload().MarshalBinary();
  return bytes.ok() ? std::move(*bytes) : Bytes();
}

MACPayload MACPayloadFromPayload(const frame::Payload* payload) {
  MACPayload out;
  // The cast gives null both for a null pointer and for another kind of payload, so one check
  // covers both.
  const auto* p = dynamic_cast<const frame::MACPayload*>(payload);
  if (!p) return out;
  out.FHDR.DevAddr = Copy<types::DevAddr>(p->FHDR.DevAddr);
  out.FHDR.FCtrl.ADR = p->FHDR.FCtrl.ADR;
  out.FHDR.FCtrl.ADRAckReq = p->FHDR.FCtrl.ADRACKReq;
  out.FHDR.FCtrl.Ack = p->FHDR.FCtrl.ACK;
  out.FHDR.FCtrl.FPending = p->FHDR.FCtrl.FPending;
  out.FHDR.FCnt = p->FHDR.FCnt;
  for (const frame::MACCommand& c : p->FHDR.FOpts) out.FHDR.FOpts.push_back(MACCommandFromMACCommand(c));
  // A missing port and port 0 both become 0 here. On the way back they are told apart only by
  // whether there is a payload.
  out.FPort = p->FPort.value_or(0);
  // A list with several items, or with a MAC command in it, has no counterpart in the message's
  // single byte string and leaves FRMPayload empty.
  if (p->FRMPayload.size() == 1) {
    if (const auto* data = p->FRMPayload.front().As<frame::DataPayload>()) out.FRMPayload = data->Bytes;
  }
  return out;
}

JoinRequestPayload JoinRequestPayloadFromPayload(const frame::Payload* payload) {
  JoinRequestPayload out;
  if (const auto* p = dynamic_cast<const frame::JoinRequestPayload*>(payload)) {
    out.AppEUI = Copy<types::AppEUI>(p->AppEUI);
    out.DevEUI = Copy<types::DevEUI>(p->DevEUI);
    out.DevNonce = Copy<types::DevNonce>(p->DevNonce);
  }
  return out;
}

JoinAcceptPayload JoinAcceptPayloadFromPayload(const frame::Payload* payload) {
  JoinAcceptPayload out;
  // Declared at function level because `p` may point to it until the end.
  frame::JoinAcceptPayload clear;
  const auto* p = dynamic_cast<const frame::JoinAcceptPayload*>(payload);
  // A payload is one kind or the other, so `p` is null when this cast succeeds and is then pointed
  // at the fields read from the bytes.
  if (const auto* data = dynamic_cast<const frame::DataPayload*>(payload)) {
    out.Encrypted = data->Bytes;
    // Still enciphered bytes read as clear fields mean nothing, but they
    // are what the frame says until it is deciphered; a failed reading
    // leaves every field zero.
    if (clear.UnmarshalBinary(false, data->Bytes)) clear = frame::JoinAcceptPayload();
    p = &clear;
  }
  if (!p) return out;
  out.AppNonce = Copy<types::AppNonce>(p->AppNonce);
  out.NetID = Copy<types::NetID>(p->NetID);
  out.DevAddr = Copy<types::DevAddr>(p->DevAddr);
  out.DLSettings.Rx1DROffset = p->DLSettings.RX1DROffset;
  out.DLSettings.Rx2DR = p->DLSettings.RX2DataRate;
  out.RxDelay = p->RXDelay;
  if (p->CFList) out.CFList.emplace().Freq.assign(p->CFList->begin(), p->CFList->end());
  return out;
}

Message MessageFromPHYPayload(const frame::PHYPayload& phy) {
  Message m;
  m.MHDR.MType = static_cast<lorawan::MType>(static_cast<uint8_t>(phy.MHDR.MType));
  m.MHDR.Major = static_cast<lorawan::Major>(static_cast<uint8_t>(phy.MHDR.Major));
  m.MIC.assign(phy.MIC.bytes.begin(), phy.MIC.bytes.end());
  // May be null; the functions called below then return empty records.
  const frame::Payload* payload = phy.MACPayload.get();
  switch (static_cast<uint8_t>(phy.MHDR.MType)) {
    case 0: m.Payload = Message_JoinRequestPayload{JoinRequestPayloadFromPayload(payload)}; break;
    case 1: m.Payload = Message_JoinAcceptPayload{JoinAcceptPayloadFromPayload(payload)}; break;
    case 2:
    case 3:
    case 4:
    case 5: m.Payload = Message_MACPayload{MACPayloadFromPayload(payload)}; break;
    default: break;
  }
  return m;
}

// Replaces whatever payload the message held and resets its MIC to four zero bytes. The returned
// reference points into the message and lasts only until Payload is replaced.
MACPayload& Message::InitMACPayload(lorawan::MType type) {
  MHDR.Major = Major::LORAWAN_R1;
  MIC.assign(4, 0);
  MACPayload& p = Payload.emplace<Message_MACPayload>().MACPayload.emplace();
  MHDR.MType = type;
  return p;
}

MACPayload& Message::InitUplink() { return InitMACPayload(MType::UNCONFIRMED_UP); }

MACPayload& Message::InitDownlink() { return InitMACPayload(MType::UNCONFIRMED_DOWN); }

bool Message::IsConfirmed() const {
  return MHDR.MType == MType::CONFIRMED_UP || MHDR.MType == MType::CONFIRMED_DOWN;
}

// Computes on a temporary frame and copies the MIC back only on success, so a failure leaves the
// old one in place. The MIC covers the payload as it stands, so encipher first.
errors::Error Message::SetMIC(const types::NwkSKey& key) {
  frame::PHYPayload phy = PHYPayload();
  if (errors::Error err = phy.SetMIC(FrameKey(types::AES128Key(key)))) return err;
  MIC.assign(phy.MIC.bytes.begin(), phy.MIC.bytes.end());
  return {};
}

errors::Error Message::ValidateMIC(const types::NwkSKey& key) const {
  Result<bool> ok = PHYPayload().ValidateMIC(FrameKey(types::AES128Key(key)));
  // The codec being unable to compute a MIC is reported with its own error, apart from a MIC that
  // was computed and does not match.
  if (!ok.ok()) return ok.error();
  // The error names "Uplink" for messages of either direction.
  if (!*ok) return errors::NewErrInvalidArgument("Uplink", "Invalid MIC");
  return {};
}

errors::Error Message::EncryptFRMPayload(const types::AppSKey& key) { return CryptFRMPayload(key); }

errors::Error Message::DecryptFRMPayload(const types::AppSKey& key) { return CryptFRMPayload(key); }

// The keystream is its own inverse, so one routine serves both ways. Only
// the keystream step of the frame codec is used: its decryption would turn
// a port-0 payload into MAC commands, whose bytes then could not come back
// into FRMPayload; here port 0 gets its bytes ciphered like any other port.
errors::Error Message::CryptFRMPayload(const types::AppSKey& key) {
  // Works on a frame copy. Only FRMPayload is taken back, so header fields that the frame narrows,
  // such as an FPort above 255, and the MIC keep their values in the message.
  frame::PHYPayload phy = PHYPayload();
  if (errors::Error err = phy.EncryptFRMPayload(FrameKey(types::AES128Key(key)))) return err;
  Message converted = MessageFromPHYPayload(phy);
  lorawan::MACPayload* mine = GetMACPayload();
  const lorawan::MACPayload* theirs = converted.GetMACPayload();
  // `mine` depends on the member held and `theirs` on the MType, so one can be null without the
  // other.
  if (mine && theirs) mine->FRMPayload = theirs->FRMPayload;
  return {};
}

}  // namespace vyn::protocol::lorawan
