// The frame codec's view of a data rate: the modulation by name with the
// LoRa spreading factor and bandwidth or the FSK bit rate. The message
// records convert their metadata to and from it.
//
//   band::DataRate{"LORA", 7, 125, 0}    // SF7BW125
//   band::DataRate{"FSK", 0, 0, 50000}
#pragma once

#include <string>

namespace vyn::band {

struct DataRate {
  std::string Modulation;  // "LORA" or "FSK"
  int SpreadFactor = 0;
  int Bandwidth = 0;  // kHz
  int BitRate = 0;

  friend bool operator==(const DataRate&, const DataRate&) = default;
};

}  // namespace vyn::band
