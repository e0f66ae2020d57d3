// The validation of the protocol wrappers and their LoRaWAN members. A
// wrapper names its oneof "Protocol" in what it reports, except the
// transmit settings, which pass the member's error on unchanged; of the
// members only the receive metadata's names its field "LoRaWAN".
#include <type_traits>

#include "api/protocol/protocol.h"

namespace vyn::protocol {

template <class Inner>
errors::Error LoRaWANMember<Inner>::Validate() const {
  if (!LoRaWAN) return errors::NewErrInvalidArgument("LoRaWAN", "can not be empty");
  errors::Error err = LoRaWAN->Validate();
  if constexpr (std::is_same_v<Inner, lorawan::Metadata>) {
    if (err) return errors::NewErrInvalidArgument("LoRaWAN", err.Text());
  }
  return err;
}

template <class Self, class Inner>
errors::Error Wrapper<Self, Inner>::Validate() const {
  const Member* member = std::get_if<Member>(&Protocol);
  if (!member) return errors::NewErrInvalidArgument("Protocol", "can not be empty");
  errors::Error err = api::Validate(*member);
  if (!err) return {};
  if constexpr (std::is_same_v<Self, TxConfiguration>) {
    return err;
  } else {
    return errors::NewErrInvalidArgument("Protocol", err.Text());
  }
}

template struct LoRaWANMember<lorawan::Message>;
template struct LoRaWANMember<lorawan::Metadata>;
template struct LoRaWANMember<lorawan::TxConfiguration>;
template struct LoRaWANMember<lorawan::ActivationMetadata>;
template struct Wrapper<Message, lorawan::Message>;
template struct Wrapper<RxMetadata, lorawan::Metadata>;
template struct Wrapper<TxConfiguration, lorawan::TxConfiguration>;
template struct Wrapper<ActivationMetadata, lorawan::ActivationMetadata>;

}  // namespace vyn::protocol
