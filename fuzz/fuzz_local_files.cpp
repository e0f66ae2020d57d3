// Feeds arbitrary bytes, as a file on disk, to the two readers of local YAML
// files: the settings-file reader and the application-file reader (with the
// application ID lookup and the write back). Nested aliases,
// merge keys and endless numbers are where their faults were; neither may
// crash, hang or grow without bound. The quoting check is compared with the
// rule it stands for, as a regular expression, on short input.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>

#include "common/log/log.h"
#include "vynctl/util/app.h"
#include "vynctl/util/data.h"
#include "vynctl/util/plain_scalar.h"
#include "vynctl/util/settings.h"

namespace {

using namespace vyn;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A directory of our own for the files of every input; in memory where the
// system has such a file system, so that the writer's syncs cost nothing.
// It goes, with its files, when the fuzzer ends.
class FuzzDirectory {
 public:
  FuzzDirectory() {
    path_ = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/vyn-fuzz-files-XXXXXX" : "/tmp/vyn-fuzz-files-XXXXXX";
    Check(::mkdtemp(path_.data()) != nullptr);
  }
  ~FuzzDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Directory() {
  static const FuzzDirectory dir;
  return dir.path();
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void FuzzSettingsFile(std::string_view bytes) {
  const std::string path = Directory() + "/config.yml";
  WriteWhole(path, bytes);
  util::Settings settings([](const std::string&) { return std::optional<std::string>(); });
  settings.SetConfigFile(path);
  if (settings.ReadInConfig()) return;
  for (const util::SettingInfo* row : util::KnownSettings()) {
    settings.GetString(*row);
    settings.GetBool(*row);
    (void)settings.GetInt(*row);
  }
}

void FuzzApplicationFile(std::string_view bytes) {
  util::Global().Set(util::setting::kData, util::Value::Text(Directory()));
  WriteWhole(Directory() + "/app", bytes);
  log::Logger quiet = log::Noop();
  util::GetAppID(*quiet);
  util::DataMap data = util::ReadData("app");
  for (const auto& [key, value] : data) util::IsText(value);
  util::WriteData("app", data).Ignore();
}

void FuzzQuoting(std::string_view bytes) {
  if (bytes.size() > 64) return;
  static const std::regex other(
      R"(^(|~|null|Null|NULL|true|True|TRUE|false|False|FALSE|yes|Yes|YES|no|No|NO|on|On|ON|off|Off|OFF|y|Y|n|N)$|^[-+]?(0|[1-9][0-9_]*|0x[0-9a-fA-F_]+|0o?[0-7_]+|0b[01_]+)$|^[-+]?(\.[0-9]+|[0-9][0-9_]*(\.[0-9_]*)?)([eE][-+]?[0-9]+)?$|^[-+]?\.(inf|Inf|INF)$|^\.(nan|NaN|NAN)$)");
  const std::string text(bytes);
  Check(util::PlainIsOther(text) == std::regex_match(text, other));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FuzzSettingsFile(bytes);
  FuzzApplicationFile(bytes);
  FuzzQuoting(bytes);
  return 0;
}
