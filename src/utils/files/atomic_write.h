// The one way the tool replaces a file it keeps (tokens, the application
// file, the downloaded program): never half-written, never readable by
// others for a moment, durable once it returns.
//
// The content goes to a new temporary file beside the target (created 0600,
// then given exactly `mode`), is flushed to disk, and the file is closed and
// renamed over the target; then the directory is flushed, so that the
// rename survives a crash too. A reader sees the old content or the new one,
// nothing in between, and a failure before the rename leaves the old file
// as it was and removes the temporary file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "utils/errors/errors.h"
#include "utils/files/file_system.h"

namespace vyn::files {

// Replaces `path` by `content` with permission bits `mode`, whatever mode an
// earlier file had. The directory must exist. Fails with the step and the
// system's reason: "open|chmod|write|sync|close|rename <path>: <reason>",
// or "open|sync <directory>: <reason>" when the finished rename could not be
// made durable (the new content is then in place).
errors::Error WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode,
                              FileSystem& system = RealFileSystem());

}  // namespace vyn::files
