// A small key-value cache for tokens: the empty cache keeps nothing, the
// file cache keeps one file per key in a directory that only its owner can
// read (the tool keeps the user's OAuth token there).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "utils/errors/result.h"

namespace vyn::cache {

class Cache {
 public:
  virtual ~Cache() = default;
  // The data under `key`; absent for a miss.
  virtual Result<std::optional<std::string>> Get(const std::string& key) = 0;
  virtual errors::Error Set(const std::string& key, const std::string& data) = 0;
};

// Always misses; Set discards and succeeds.
std::shared_ptr<Cache> EmptyCache();

// Files `dirname` + "/" + name_fn(key). Get: a file that does not exist is
// a miss; one that is no regular file, is larger than 16 MiB or cannot be
// read gives the read error ("read <path>: not a regular file"). Set: creates `dirname` with its missing parents
// (mode 0700), then writes the file as a new file with mode 0600 renamed
// into place, so the old content stays whole until the new one is complete.
std::shared_ptr<Cache> FileCacheWithNameFn(std::string dirname,
                                           std::function<std::string(const std::string&)> name_fn);

}  // namespace vyn::cache
