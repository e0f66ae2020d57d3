#include "accountlib/cache/cache.h"

#include "accountlib/util/files.h"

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
    Result<std::optional<std::string>> data = accountutil::ReadFileIfExists(Path(key));
    // A file that cannot be opened or read is simply not cached.
    if (!data.ok()) return std::optional<std::string>();
    return data;
  }

  errors::Error Set(const std::string& key, const std::string& data) override {
    if (errors::Error err = accountutil::MakeDirectories(dirname_, 0700)) return err;
    return accountutil::WriteFileAtomic(Path(key), data, 0600);
  }

 private:
  std::string Path(const std::string& key) const { return dirname_ + "/" + name_fn_(key); }

  std::string dirname_;
  std::function<std::string(const std::string&)> name_fn_;
};

}  // namespace

std::shared_ptr<Cache> EmptyCache() {
  static std::shared_ptr<Cache> cache = std::make_shared<Empty>();
  return cache;
}

std::shared_ptr<Cache> FileCacheWithNameFn(std::string dirname,
                                           std::function<std::string(const std::string&)> name_fn) {
  return std::make_shared<FileCache>(std::move(dirname), std::move(name_fn));
}

}  // namespace vyn::cache
