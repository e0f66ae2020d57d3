#include "vynctl/util/frames.h"

#include <array>
#include <memory>
#include <utility>

#include "api/protocol/lorawan/conversion.h"
#include "lorawan/phy_payload.h"
#include "utils/otaa/otaa.h"

namespace vyn::util {

namespace {

lorawan::AES128Key CodecKey(const std::array<uint8_t, 16>& key) {
  lorawan::AES128Key out;
  out.bytes = key;
  return out;
}

lorawan::DevAddr CodecAddr(const types::DevAddr& addr) {
  lorawan::DevAddr out;
  out.bytes = addr.Array();
  return out;
}

}  // namespace

void Message::SetDevice(const types::DevAddr& dev_addr, const types::NwkSKey& nwk_s_key,
                        const types::AppSKey& app_s_key) {
  dev_addr_ = dev_addr;
  nwk_s_key_ = nwk_s_key;
  app_s_key_ = app_s_key;
}

void Message::SetMessage(bool is_confirmed, bool is_ack, int64_t fcnt, std::vector<uint8_t> payload) {
  confirmed = is_confirmed;
  ack = is_ack;
  FCnt = fcnt;
  Payload = std::move(payload);
}

Result<std::vector<uint8_t>> Message::Bytes() {
  if (FPort == 0 && !Payload.empty()) FPort = 1;

  auto mac = std::make_unique<lorawan::MACPayload>();
  mac->FHDR.DevAddr = CodecAddr(dev_addr_);
  mac->FHDR.FCtrl.ACK = ack;
  mac->FHDR.FCnt = static_cast<uint32_t>(FCnt);
  mac->FPort = static_cast<uint8_t>(FPort);
  if (!Payload.empty()) mac->FRMPayload.emplace_back(std::make_unique<lorawan::DataPayload>(Payload));

  lorawan::PHYPayload phy;
  phy.MHDR.MType = confirmed ? lorawan::ConfirmedDataUp : lorawan::UnconfirmedDataUp;
  phy.MHDR.Major = lorawan::LoRaWANR1;
  phy.MACPayload = std::move(mac);

  // A port is set and there are no options, so only a payload too long for
  // the cipher or the MIC can fail here; such a frame must not go out with
  // its payload in the clear or without a MIC.
  if (errors::Error err = phy.EncryptFRMPayload(PayloadKey(static_cast<uint8_t>(FPort)))) return err;
  if (errors::Error err = phy.SetMIC(CodecKey(nwk_s_key_.Array()))) return err;
  Result<lorawan::Bytes> out = phy.MarshalBinary();
  if (!out.ok()) return out.error();
  return std::vector<uint8_t>(out->begin(), out->end());
}

lorawan::AES128Key Message::PayloadKey(uint8_t port) const {
  // Port 0 carries MAC commands, which LoRaWAN 1.0 encrypts with the
  // network session key; every other port carries application data.
  return CodecKey(port == 0 ? nwk_s_key_.Array() : app_s_key_.Array());
}

errors::Error Message::Unmarshal(const std::vector<uint8_t>& data) {
  lorawan::PHYPayload phy;
  // A frame that does not decode fails the MIC check below.
  (void)phy.UnmarshalBinary(data);

  Result<bool> valid = phy.ValidateMIC(CodecKey(nwk_s_key_.Array()));
  if (!valid.ok() || !*valid) return errors::New("Invalid MIC");

  auto* mac = phy.MACPayload.As<lorawan::MACPayload>();
  if (mac == nullptr) return errors::New("No MACPayload");

  FCnt = mac->FHDR.FCnt;
  FPort = mac->FPort ? static_cast<int>(*mac->FPort) : -1;
  Payload.clear();
  if (mac->FRMPayload.empty()) return {};

  // The cipher is its own inverse. Decrypting through it rather than
  // DecryptFRMPayload keeps a port-0 payload as the bytes of its MAC
  // commands, which the codec would otherwise parse and the tool has no use
  // for; other ports give the same bytes either way.
  (void)phy.EncryptFRMPayload(PayloadKey(mac->FPort.value_or(1)));
  if (mac->FRMPayload.size() == 1) {
    if (auto* plain = mac->FRMPayload.front().As<lorawan::DataPayload>()) Payload = plain->Bytes;
  }
  return {};
}

std::vector<uint8_t> JoinRequestBytes(const types::AppEUI& app_eui, const types::DevEUI& dev_eui,
                                      const types::AppKey& app_key, const types::DevNonce& dev_nonce) {
  namespace pl = protocol::lorawan;
  pl::Message message;
  message.MHDR.MType = pl::MType::JOIN_REQUEST;
  message.MHDR.Major = pl::Major::LORAWAN_R1;
  pl::Message_JoinRequestPayload member;
  member.JoinRequestPayload.emplace();
  member.JoinRequestPayload->AppEUI = app_eui;
  member.JoinRequestPayload->DevEUI = dev_eui;
  member.JoinRequestPayload->DevNonce = dev_nonce;
  message.Payload = std::move(member);

  lorawan::PHYPayload phy = message.PHYPayload();
  // A join request of three fixed-size fields always signs and encodes.
  (void)phy.SetMIC(CodecKey(app_key.Array()));
  Result<lorawan::Bytes> out = phy.MarshalBinary();
  return out.ok() ? *out : std::vector<uint8_t>();
}

const errors::Error& ErrNoJoinAccept() {
  static const errors::Error err = errors::New("No JoinAccept in downlink");
  return err;
}

Result<JoinedSession> ReadJoinAccept(router::DownlinkMessage& downlink, const types::AppKey& app_key,
                                     const types::DevNonce& dev_nonce) {
  namespace pl = protocol::lorawan;
  // A payload that does not decode leaves the message absent.
  (void)downlink.UnmarshalPayload();
  const pl::Message* message = protocol::GetLoRaWAN(downlink.GetMessage());
  if (message == nullptr || message->GetJoinAcceptPayload() == nullptr) return ErrNoJoinAccept();

  lorawan::PHYPayload phy = message->PHYPayload();
  const lorawan::AES128Key key = CodecKey(app_key.Array());
  if (phy.DecryptJoinAcceptPayload(key)) return errors::New("Invalid MIC");
  // Without this check any bytes would pass for an answer of the network.
  Result<bool> valid = phy.ValidateMIC(key);
  if (!valid.ok() || !*valid) return errors::New("Invalid MIC");

  pl::Message accepted = pl::MessageFromPHYPayload(phy);
  const pl::JoinAcceptPayload* accept = accepted.GetJoinAcceptPayload();
  if (accept == nullptr) return ErrNoJoinAccept();
  Result<otaa::SessionKeys> keys = otaa::CalculateSessionKeys(app_key, accept->AppNonce, accept->NetID, dev_nonce);
  if (!keys.ok()) return keys.error();
  return JoinedSession{accept->DevAddr, keys->NwkSKey, keys->AppSKey};
}

}  // namespace vyn::util
