/*
 * Gives the account command groups their shared login step and turns a point in time into
 * printable text.
 */
#include "vynctl/cmd/account_common.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/format/format.h"
#include "utils/time/civil.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/root.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {

void AccountGroupPreRun(Invocation& c) {
  RootPreRun(c);
  (void)util::GetAccount(ctx);
}

std::string TimeText(const time::Instant& t, bool local) {
  // A zero time never takes the local branch, so it is printed in UTC even when `local` is set.
  const bool in_local_time = local && !t.IsZero();
  std::tm tm{};
  time::CivilTime civil;
  if (in_local_time) {
    const std::time_t secs = static_cast<std::time_t>(t.unix_seconds);
    localtime_r(&secs, &tm);
    // std::tm counts years from 1900 and months from 0, so 116 and 9 become 2016 and 10.
    civil = {tm.tm_year + int64_t{1900}, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  } else {
    civil = time::CivilFromUnix(t.unix_seconds);
  }
  // Years below 1000 keep four digits, as the zero time's "0001" does.
  std::string out = format::Sprintf("%04d-%02d-%02d %02d:%02d:%02d", civil.year, civil.month, civil.day,
                                    civil.hour, civil.minute, civil.second);
  if (t.nanos != 0) {
    // Padding to nine digits keeps leading zeros: 5000000 becomes "005000000", then "005" once
    // trailing zeros go.
    std::string frac = format::Sprintf("%09d", t.nanos);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  if (in_local_time) {
    char zone[64];
    std::strftime(zone, sizeof zone, " %z %Z", &tm);
    return out + zone;
  }
  return out + " +0000 UTC";
}

}  // namespace vyn::cmd
