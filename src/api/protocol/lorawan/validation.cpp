// The checks a LoRaWAN message must pass before it is handed on; each
// reports the first fault as an invalid-argument error naming the field.
#include "api/protocol/lorawan/lorawan.h"
#include "core/types/datarate.h"

namespace vyn::protocol::lorawan {
namespace {

errors::Error Invalid(std::string argument, std::string reason) {
  return errors::NewErrInvalidArgument(std::move(argument), std::move(reason));
}

// Metadata and TxConfiguration: the data rate the modulation needs, then
// the coding rate.
template <class T>
errors::Error ValidateRadio(const T& m) {
  if (m.Modulation == Modulation::LORA) {
    if (m.DataRate.empty()) return Invalid("DataRate", "can not be empty");
    Result<types::DataRate> rate = types::ParseDataRate(m.DataRate);
    if (!rate.ok()) return Invalid("DataRate", rate.error().Text());
  } else if (m.Modulation == Modulation::FSK) {
    if (m.BitRate == 0) return Invalid("BitRate", "can not be empty");
  }
  if (m.CodingRate.empty()) return Invalid("CodingRate", "can not be empty");
  return {};
}

}  // namespace

errors::Error Metadata::Validate() const { return ValidateRadio(*this); }

errors::Error TxConfiguration::Validate() const { return ValidateRadio(*this); }

errors::Error ActivationMetadata::Validate() const {
  if (NwkSKey && NwkSKey->IsEmpty()) return Invalid("NwkSKey", "can not be empty");
  return {};
}

errors::Error JoinAcceptPayload::Validate() const {
  // An enciphered join-accept cannot be looked into.
  if (!Encrypted.empty()) return {};
  if (CFList && CFList->Freq.size() != 5) return Invalid("CfList.Freq", "length must be 5");
  if (NetID.IsEmpty()) return Invalid("NetID", "can not be empty");
  return {};
}

errors::Error Message::Validate() const {
  if (MHDR.Major != Major::LORAWAN_R1) return Invalid("Major", "invalid value " + lorawan::String(MHDR.Major));
  switch (MHDR.MType) {
    case MType::JOIN_REQUEST:
      if (!GetJoinRequestPayload()) return Invalid("JoinRequestPayload", "can not be empty");
      return {};
    case MType::JOIN_ACCEPT: {
      const JoinAcceptPayload* p = GetJoinAcceptPayload();
      if (!p) return Invalid("JoinAcceptPayload", "can not be empty");
      if (errors::Error err = p->Validate()) return Invalid("JoinAcceptPayload", err.Text());
      return {};
    }
    case MType::UNCONFIRMED_UP:
    case MType::UNCONFIRMED_DOWN:
    case MType::CONFIRMED_UP:
    case MType::CONFIRMED_DOWN:
      if (!GetMACPayload()) return Invalid("MACPayload", "can not be empty");
      return {};
  }
  return Invalid("MType", "unknown type " + lorawan::String(MHDR.MType));
}

}  // namespace vyn::protocol::lorawan
