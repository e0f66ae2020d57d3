// The info text that the release store publishes per branch about the latest
// build of that branch, and its parser.
//
//   version 2.1.0
//   commit 0123456789abcdef0123456789abcdef01234567
//   date 2026-12-21T21:22:41Z
//   sha256 <64 hexadecimal digits of the archive>
//
// Each line is split at its first blank; the key is trimmed, the value is
// kept as it stands (so "commit  abc" gives " abc", and a line ended by CR LF
// keeps its carriage return). Unknown keys are skipped, which is what lets
// the store add the "sha256" line without breaking older builds.
#pragma once

#include <string>
#include <string_view>

#include "utils/version/timestamp.h"

namespace vyn::version {

struct Info {
  std::string Version;
  std::string Commit;
  // The zero time when the text gives no date or one that is not RFC 3339.
  time::Instant Date;
  // The SHA-256 of the archive in hexadecimal, empty when the store gives none.
  std::string Sha256;
};

// Parses an info text; never fails (lines it cannot use are skipped, a later
// line with the same key wins).
Info ParseInfo(std::string_view text);

}  // namespace vyn::version
