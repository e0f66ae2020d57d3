// Reading a whole file that the user or the tool keeps (configuration,
// application and token files), safely whatever the path names.
//
// Only a regular file is read, and only up to a size limit far above any
// real file: a FIFO is refused at once instead of blocking the run, a link
// to /dev/zero or a device is refused instead of filling the memory, and a
// directory gives the system's "Is a directory". A file that the user hands
// to a command as its input (`ReadFileToEnd`) may be of any kind that ends,
// within the same limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "utils/errors/result.h"

namespace vyn::files {

// The default size limit of a file read: 16 MiB.
inline constexpr size_t kMaxFileSize = size_t(16) << 20;

// The whole content of the regular file `path`; absent (no error) when no
// file of that name exists. Fails with "open <path>: <reason>",
// "read <path>: <reason>", "read <path>: not a regular file" or
// "read <path>: the file is larger than <max_size> bytes".
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path,
                                                    size_t max_size = kMaxFileSize);

// As `ReadFileIfExists`, but a missing file is the error
// "open <path>: No such file or directory".
Result<std::string> ReadFile(const std::string& path, size_t max_size = kMaxFileSize);

// The whole content of a file the user names, of whatever kind, read to its
// end: a regular file, a pipe (/dev/stdin, a shell's <(...)), a FIFO (whose
// opening waits for a writer, as any reader's would) or a device. Fails as
// `ReadFile` does, a directory with "read <path>: Is a directory", and input
// beyond `max_size` with "read <path>: the file is larger than <max_size>
// bytes" once that much has been read.
Result<std::string> ReadFileToEnd(const std::string& path, size_t max_size = kMaxFileSize);

}  // namespace vyn::files
