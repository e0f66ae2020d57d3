/*
 * Splits the text at its single comma and parses and checks the latitude completely before the
 * longitude, so when both are wrong the latitude's error is reported.
 */
#include "vynctl/util/location.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/format/format.h"

namespace vyn::util {

Result<double> ParseFloat(std::string_view text) {
  // strtod needs a terminated string, which a view into "52.3,4.8" does not give.
  const std::string s(text);
  auto fail = [&](const char* why) {
    return errors::New(format::Sprintf("strconv.ParseFloat: parsing %q: %s", s, why));
  };
  // strtod skips leading white space by itself, so " 2" has to be refused beforehand.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return fail("invalid syntax");
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return fail("invalid syntax");
  // Underflow may also set ERANGE, but its result is finite and is accepted. A literal "inf" sets
  // no error and is returned as infinity.
  if (errno == ERANGE && std::isinf(v)) return fail("value out of range");
  return v;
}

Result<account::Location> ParseLocation(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    return errors::New("Location should be on the <latitude>,<longitude> format");
  }
  auto latitude = ParseFloat(text.substr(0, comma));
  if (!latitude.ok()) return latitude.error();
  // A NaN passes no comparison, so the range is tested positively.
  if (!(*latitude >= -90 && *latitude <= 90)) {
    return errors::New("Latitude should be in range [-90, 90]");
  }
  auto longitude = ParseFloat(text.substr(comma + 1));
  if (!longitude.ok()) return longitude.error();
  if (!(*longitude >= -180 && *longitude <= 180)) {
    return errors::New("Longitude should be in range [-180, 180]");
  }
  account::Location location;
  location.Latitude = *latitude;
  location.Longitude = *longitude;
  return location;
}

}  // namespace vyn::util
