// Points in time as the release store and the build keys write them: RFC 3339
// text ("2026-12-21T21:22:41Z", "2026-12-21T22:22:41.5+01:00"). The version
// check compares the build date with the date of the latest published build
// and prints how far apart they are ("26h3m5s").
//
// Dates are `time::Instant`, which reaches back to the year 1: the release
// store's date is "the zero time" (0001-01-01T00:00:00Z) when its info text
// gives none, and a difference to it must still print (as the longest span
// there is, see `time::Sub`).
#pragma once

#include <optional>
#include <string_view>

#include "utils/time/instant.h"

namespace vyn::version {

// Parses an RFC 3339 date and time with a zone designator ("Z" or "+hh:mm"),
// optionally with a fraction of a second (digits past the ninth dropped).
// Returns nothing for any other text, also for one with blanks or a line end
// around it, for the year 0000 and for a date that does not exist
// (2026-02-30).
std::optional<time::Instant> ParseRFC3339(std::string_view text);

}  // namespace vyn::version
