// Reading a location given on the command line as "<latitude>,<longitude>".
//
//   Result<account::Location> l = ParseLocation("52.37403,4.88968");
//   l->Latitude == 52.37403, l->Longitude == 4.88968, l->Altitude == 0
#pragma once

#include <string_view>

#include "accountlib/account/gateway.h"
#include "utils/errors/result.h"

namespace vyn::util {

// The location in `text`: exactly two comma-separated decimal numbers, the
// latitude within [-90, 90] and the longitude within [-180, 180] (bounds
// included). Errors: "Location should be on the <latitude>,<longitude>
// format"; the number parser's error for a part that is no number (blanks
// around a number included); "Latitude should be in range [-90, 90]" and
// "Longitude should be in range [-180, 180]", also for "nan" and "inf".
Result<account::Location> ParseLocation(std::string_view text);

// The number parser behind ParseLocation: a finite or infinite decimal or
// exponent number with nothing around it. Errors read
// "strconv.ParseFloat: parsing \"x\": invalid syntax" (or "value out of range").
Result<double> ParseFloat(std::string_view text);

}  // namespace vyn::util
