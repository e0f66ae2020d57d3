// Data rates between the metadata messages and the frame codec's view.
#include "api/protocol/lorawan/lorawan.h"
#include "common/format/format.h"
#include "core/types/datarate.h"

namespace vyn::protocol::lorawan {

// Converts a data rate between its message form, where LoRa is one text and FSK a bit rate, and a
// band::DataRate that holds separate numbers. The getter reads the field the modulation selects,
// and the setter fills the matching field of its own message.
std::pair<band::DataRate, errors::Error> Metadata::GetLoRaWANDataRate() const {
  switch (Modulation) {
    case Modulation::LORA: {
      Result<types::DataRate> rate = types::ParseDataRate(DataRate);
      // The pair still carries a "LORA" rate with zero numbers here, so callers must check the
      // error first.
      if (!rate.ok()) return {band::DataRate{"LORA", 0, 0, 0}, rate.error()};
      return {band::DataRate{"LORA", static_cast<int>(rate->SpreadingFactor), static_cast<int>(rate->Bandwidth), 0},
              {}};
    }
    case Modulation::FSK: return {band::DataRate{"FSK", 0, 0, static_cast<int>(BitRate)}, {}};
  }
  return {band::DataRate{}, {}};
}

errors::Error TxConfiguration::SetDataRate(const band::DataRate& rate) {
  if (rate.Modulation == "LORA") {
    Modulation = Modulation::LORA;
    // SpreadFactor 7 and Bandwidth 125 become "SF7BW125".
    DataRate = format::Sprintf("SF%dBW%d", rate.SpreadFactor, rate.Bandwidth);
  } else if (rate.Modulation == "FSK") {
    Modulation = Modulation::FSK;
    BitRate = static_cast<uint32_t>(rate.BitRate);
  }
  return {};
}

}  // namespace vyn::protocol::lorawan
