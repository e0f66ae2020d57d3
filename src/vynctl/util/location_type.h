// The location record that ParseLocation fills: the account client's form of
// an antenna location.
#pragma once

#include <cstdint>

namespace vyn::util {

struct Location {
  double Longitude = 0;
  double Latitude = 0;
  int64_t Altitude = 0;
};

}  // namespace vyn::util
