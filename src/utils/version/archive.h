// Reading the program out of a release archive (a gzip-compressed tar) held
// in memory.
//
// The archive is walked in memory only: no member and no member name ever
// reaches the file system, so a hostile archive (absolute paths, "..",
// links) cannot write anywhere. The caller decides what to do with the
// returned bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/errors/result.h"

namespace vyn::version {

// The largest program taken out of an archive, far above any real one.
inline constexpr size_t kMaxMemberSize = size_t(1) << 30;

// The error for an archive without the wanted member; its text is
// "Not Found". Made once; compare by identity.
const errors::Error& ErrNotFound();

// Returns the content of the first member whose name is exactly `name` (no
// directory prefix, no "./"). Fails with `ErrNotFound()` when no member has
// that name; "gzip: invalid header" when `archive` is not a gzip stream; the
// decompressor's or tar reader's own error for a broken archive;
// "archive member <name> is not a regular file" for a link, directory or
// other special entry of that name; "archive member <name> is empty" for a
// member without content; "archive member <name> is larger than <n> bytes"
// for one that unpacks to more than `max_size`.
Result<std::string> ReadMember(std::string_view archive, const std::string& name,
                               size_t max_size = kMaxMemberSize);

}  // namespace vyn::version
