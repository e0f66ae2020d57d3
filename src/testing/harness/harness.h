// Runs the built vynctl as a subprocess in a sandbox, for black-box tests of
// whole commands.
//
// A `Sandbox` is a fresh temporary directory with a home, XDG configuration,
// data and cache directories; every run gets a clean environment pointing at
// them (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, PATH,
// TERM=dumb) plus what the test adds. The data directory vynctl uses is then
// `DataDir()` ($XDG_DATA_HOME/vynctl).
//
//   vyn::testing::Sandbox box;
//   box.WriteFile("home/.vynctl.yml", "mqtt-address: file:1883\n");
//   auto r = box.Run({"config"}, {.env = {{"VYNCTL_MQTT_ADDRESS", "env:1883"}}});
//   EXPECT_EQ(r.status, 0);
//   EXPECT_THAT(r.out, HasSubstr("mqtt-address: env:1883"));
//
// Standard output is captured unless `stdout_mode` says otherwise (a file
// such as /dev/full, closed, or a pipe nobody reads). Standard input is a
// pipe fed with `stdin_text` and then closed, or, with
// `terminal = true`, a pseudo-terminal that is also the controlling terminal
// (for prompts that insist on one); what the program writes to that
// terminal, the echo included, comes back in `terminal`. A run that outlives
// its time-out is killed and reported with `timed_out`.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vyn::testing {

// The path of the built vynctl.
std::string VynctlPath();

// Where the program's standard output goes.
enum class StdoutMode {
  kCaptured,    // a pipe, read into RunResult::out
  kFile,        // the file RunOptions::stdout_file, opened for writing ("/dev/full")
  kClosed,      // no descriptor 1 at all (`>&-`)
  kReaderGone,  // a pipe whose reading end is closed before the program starts
};

struct RunOptions {
  // Added to (or, with nullopt, removed from) the sandbox environment.
  std::map<std::string, std::optional<std::string>> env{};
  std::string stdin_text{};
  bool terminal = false;
  std::chrono::milliseconds timeout{60000};
  // The working directory; the sandbox root when empty.
  std::filesystem::path cwd{};
  // Watches a program that waits for a signal: called with the standard
  // output so far while the program runs, until it returns a signal number
  // (not 0), which is then sent to the program once.
  std::function<int(const std::string& out)> signal_when{};
  // Standard output other than the captured pipe; `out` stays empty then.
  StdoutMode stdout_mode = StdoutMode::kCaptured;
  std::filesystem::path stdout_file{};
};

// One way a standard output loses what a program writes (a full device, a
// closed descriptor, a reader gone), with the system's text of the error a
// write then fails with.
struct LostStdout {
  const char* name;
  RunOptions options;
  std::string reason;  // "No space left on device"
};
// The three of them.
const std::vector<LostStdout>& LostStdoutCases();

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;
  std::string err;
  std::string terminal;
  bool timed_out = false;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Home() const { return root_ / "home"; }
  std::filesystem::path ConfigHome() const { return root_ / "config"; }
  std::filesystem::path DataHome() const { return root_ / "data"; }
  std::filesystem::path CacheHome() const { return root_ / "cache"; }
  // vynctl's data directory under the default environment.
  std::filesystem::path DataDir() const { return DataHome() / "vynctl"; }

  // The environment every run starts from; tests may change it.
  std::map<std::string, std::string>& Env() { return env_; }

  RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  // Runs any program (not only vynctl) with the sandbox environment.
  RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options = {}) const;

  // Files relative to Root() (absolute paths are taken as they are).
  // Parent directories are created.
  void WriteFile(const std::filesystem::path& path, const std::string& content,
                 mode_t mode = 0644) const;
  std::string ReadFile(const std::filesystem::path& path) const;
  bool Exists(const std::filesystem::path& path) const;
  // The permission bits (e.g. 0600), or -1 when the file does not exist.
  int Mode(const std::filesystem::path& path) const;

 private:
  std::filesystem::path Resolve(const std::filesystem::path& path) const;

  std::filesystem::path root_;
  std::map<std::string, std::string> env_;
};

}  // namespace vyn::testing
