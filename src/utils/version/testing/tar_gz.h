// Test helper: real gzip-compressed tar archives made in memory, and their
// checksums.
#pragma once

#include <string>
#include <vector>

namespace vyn::testing {

struct Member {
  enum Kind { kFile, kDirectory, kSymlink, kHardlink };
  std::string name;
  std::string content;  // the link target for links
  Kind kind = kFile;
};

// A .tar.gz holding `members` in order.
std::string MakeTarGz(const std::vector<Member>& members);

// `data` gzip-compressed (no tar inside).
std::string Gzip(const std::string& data);

// The SHA-256 of `data` in lower-case hexadecimal, as a store publishes it
// for an archive.
std::string Sha256Hex(const std::string& data);

}  // namespace vyn::testing
