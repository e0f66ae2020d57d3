/*
 * Stores token data under string keys, either nowhere or as one file per key. Callers get both
 * kinds through the factory functions and see just the `Cache` interface. Directories are made on
 * the first write, so reading before that is a plain miss.
 */
#include "accountlib/cache/cache.h"

#include "utils/files/atomic_write.h"
#include "utils/files/directories.h"
#include "utils/files/read_file.h"

namespace vyn::cache {
namespace {

class Empty : public Cache {
 public:
  Result<std::optional<std::string>> Get(const std::string&) override {
    return std::optional<std::string>();
  }
  errors::Error Set(const std::string&, const std::string&) override { return errors::Error(); }
};

class FileCache : public Cache {
 public:
  FileCache(std::string dirname, std::function<std::string(const std::string&)> name_fn)
      : dirname_(std::move(dirname)), name_fn_(std::move(name_fn)) {}

  Result<std::optional<std::string>> Get(const std::string& key) override {
    // A missing file is a miss; one that is there but cannot be read (no
    // regular file, too large, not readable) is an error the caller reports.
    return files::ReadFileIfExists(Path(key));
  }

  errors::Error Set(const std::string& key, const std::string& data) override {
    // The directory must exist before the write; if it cannot be made, no file is written.
    if (errors::Error err = files::MakeDirectories(dirname_, 0700)) return err;
    return files::WriteFileAtomic(Path(key), data, 0600);
  }

 private:
  // Keys for which `name_fn_` gives the same name share one file and overwrite each other.
  std::string Path(const std::string& key) const { return dirname_ + "/" + name_fn_(key); }

  std::string dirname_;
  std::function<std::string(const std::string&)> name_fn_;
};

}  // namespace

std::shared_ptr<Cache> EmptyCache() {
  // One instance serves every caller, which works because it holds no state.
  static std::shared_ptr<Cache> cache = std::make_shared<Empty>();
  return cache;
}

std::shared_ptr<Cache> FileCacheWithNameFn(std::string dirname,
                                           std::function<std::string(const std::string&)> name_fn) {
  return std::make_shared<FileCache>(std::move(dirname), std::move(name_fn));
}

}  // namespace vyn::cache
