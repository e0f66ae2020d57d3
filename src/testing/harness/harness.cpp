/*
 * Builds throwaway directory trees and runs programs in them, collecting what they write and how
 * they end. The constructor lays out the directories and a base environment. Each run copies that
 * environment, applies the options, forks, and then feeds and drains the child from one poll loop
 * until its output ends or time runs out. Runs leave the sandbox's own members unchanged, so a
 * test can run several programs in turn on the same files. Failed pipes, terminals or forks throw,
 * while a failed chdir or exec shows up as exit status 126 or 127.
 */
#include "testing/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VYN_VYNCTL_PATH
#error "VYN_VYNCTL_PATH must name the built vynctl"
#endif

namespace vyn::testing {
namespace fs = std::filesystem;
namespace {

// Keeps the other status flags. Drain reads until nothing is left, so on a blocking descriptor it
// would hang the poll loop.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is available; false once the descriptor is at its end.
bool Drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    // An interrupted read counts as "still open"; the next round of the poll loop picks up the
    // rest.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // end of file, or EIO on a pseudo-terminal whose child is gone
  }
}

}  // namespace

std::string VynctlPath() { return VYN_VYNCTL_PATH; }

const std::vector<LostStdout>& LostStdoutCases() {
  // Built once and kept for the whole program, so the returned reference stays valid.
  static const std::vector<LostStdout> cases = {
      {"full device", {.stdout_mode = StdoutMode::kFile, .stdout_file = "/dev/full"}, "No space left on device"},
      {"closed", {.stdout_mode = StdoutMode::kClosed}, "Bad file descriptor"},
      {"reader gone", {.stdout_mode = StdoutMode::kReaderGone}, "Broken pipe"},
  };
  return cases;
}

Sandbox::Sandbox() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // real path.
  std::string tmpl = (fs::temp_directory_path() / "vynctl-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  for (const auto& dir : {Home(), ConfigHome(), DataHome(), CacheHome()}) fs::create_directories(dir);
  env_ = {{"HOME", Home().string()},
          {"XDG_CONFIG_HOME", ConfigHome().string()},
          {"XDG_DATA_HOME", DataHome().string()},
          {"XDG_CACHE_HOME", CacheHome().string()},
          {"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"TERM", "dumb"}};
  // Sanitizer settings of the test run reach the program under test too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env_[name] = v;
  }
}

Sandbox::~Sandbox() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path Sandbox::Resolve(const fs::path& path) const {
  return path.is_absolute() ? path : root_ / path;
}

void Sandbox::WriteFile(const fs::path& path, const std::string& content, mode_t mode) const {
  const fs::path full = Resolve(path);
  fs::create_directories(full.parent_path());
  // The temporary stream is flushed and closed at the end of this statement. The chmod after it
  // sets the exact mode, whatever the umask or an existing file's mode.
  std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
  ::chmod(full.c_str(), mode);
}

std::string Sandbox::ReadFile(const fs::path& path) const {
  std::ifstream in(Resolve(path), std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened gives an empty string, the same as an empty file; use Exists to
  // tell them apart.
  content << in.rdbuf();
  return content.str();
}

bool Sandbox::Exists(const fs::path& path) const { return fs::exists(Resolve(path)); }

int Sandbox::Mode(const fs::path& path) const {
  struct stat st;
  if (::stat(Resolve(path).c_str(), &st) != 0) return -1;
  // Masks off the file type: a regular file with st_mode 0100600 gives 0600.
  return static_cast<int>(st.st_mode & 07777);
}

RunResult Sandbox::Run(const std::vector<std::string>& args, const RunOptions& options) const {
  return RunProgram(VynctlPath(), args, options);
}

RunResult Sandbox::RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const RunOptions& options) const {
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are allowed.
  std::map<std::string, std::string> env = env_;
  for (const auto& [name, value] : options.env) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  // The strings are complete before any pointer is taken, because a growing vector moves its
  // strings and would leave earlier pointers dangling. The arguments below follow the same order.
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = {program};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string cwd = options.cwd.empty() ? root_.string() : options.cwd.string();

  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  int master = -1, slave = -1;
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  int out_file = -1;
  if (options.stdout_mode == StdoutMode::kFile) {
    // Opened without O_CREAT, so the file must already exist.
    out_file = ::open(options.stdout_file.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_file < 0) throw std::runtime_error("cannot open " + options.stdout_file.string());
  }
  // Closed before the fork, so no reader exists by the time the program first writes.
  if (options.stdout_mode == StdoutMode::kReaderGone) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  if (options.terminal) {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // setsid comes first because only a session leader can take a controlling terminal. The dup2
    // copies do not inherit close-on-exec, so descriptors 0 to 2 survive the exec while the pipe
    // originals close.
    if (options.terminal) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
    } else {
      ::dup2(in_pipe[0], 0);
    }
    switch (options.stdout_mode) {
      case StdoutMode::kCaptured:
      case StdoutMode::kReaderGone: ::dup2(out_pipe[1], 1); break;
      case StdoutMode::kFile: ::dup2(out_file, 1); break;
      case StdoutMode::kClosed: ::close(1); break;
    }
    ::dup2(err_pipe[1], 2);
    // The slave was not marked close-on-exec, so it is closed by hand, unless it is itself one of
    // the standard descriptors.
    if (slave > 2) ::close(slave);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent gives up its copies of the child's ends; a write end left open here would keep the
  // pipes from reaching end of file.
  if (out_file >= 0) ::close(out_file);
  if (options.stdout_mode != StdoutMode::kCaptured && out_pipe[0] >= 0) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  int input = -1;
  if (options.terminal) {
    ::close(slave);
    input = master;
  } else {
    ::close(in_pipe[0]);
    input = in_pipe[1];
  }
  if (out_pipe[0] >= 0) SetNonBlocking(out_pipe[0]);
  SetNonBlocking(err_pipe[0]);
  SetNonBlocking(input);
  // A terminal has no end of file to close; the end-of-file character at the
  // start of a line stands for it.
  std::string pending = options.stdin_text;
  if (options.terminal) {
    // Within a line the end-of-file character only hands over what was typed, so an unfinished
    // line needs two: "abc" becomes "abc" plus two of them, "hello\n" gets one.
    if (!pending.empty() && pending.back() != '\n') pending += '\x04';
    pending += '\x04';
  }

  RunResult result;
  bool out_open = out_pipe[0] >= 0, err_open = true, input_open = true;
  // With nothing to feed, closing at once lets the program read end of file immediately.
  if (pending.empty() && !options.terminal) {
    ::close(input);
    input_open = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  ::signal(SIGPIPE, SIG_IGN);
  bool signalled = false;
  // Runs until both streams end, not until the child exits: a background process that inherited
  // them keeps the loop going up to the deadline.
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
    if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
    if (input_open) {
      short events = POLLIN;
      // Asks for writability only while text is left; an idle writable descriptor would make poll
      // return at once, over and over.
      if (!pending.empty()) events |= POLLOUT;
      fds.push_back({input, events, 0});
    }
    // Also bounds the poll below, which waits at most 100 ms: with 250 ms left it waits 100, with
    // 40 left it waits 40.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 100)));
    if (out_open) out_open = Drain(out_pipe[0], result.out);
    if (err_open) err_open = Drain(err_pipe[0], result.err);
    if (!signalled && options.signal_when) {
      if (int sig = options.signal_when(result.out); sig != 0) {
        ::kill(pid, sig);
        signalled = true;
      }
    }
    // Reading the master collects the echo and whatever the program writes to its terminal.
    if (input_open && options.terminal && !Drain(input, result.terminal)) input_open = false;
    if (input_open && !pending.empty()) {
      ssize_t n = ::write(input, pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
      // SIGPIPE is ignored, so a program that stopped reading shows up as a write error. Dropping
      // the rest ends the feeding without failing the run.
      if (n < 0 && errno != EAGAIN && errno != EINTR) pending.clear();
      if (pending.empty() && !options.terminal) {
        ::close(input);
        input_open = false;
      }
    }
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // Output written just before the exit may still wait in the terminal, so it is read once more
  // after the child has ended.
  if (options.terminal && input_open) Drain(input, result.terminal);
  // In pipe mode a false input_open means the descriptor is already closed; in terminal mode the
  // loop only clears the flag, so the master is still to be closed here.
  if (input_open || options.terminal) ::close(input);
  if (out_pipe[0] >= 0) ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // A run killed at its deadline by SIGKILL (9) gives 137.
    result.status = 128 + WTERMSIG(wstatus);
  }
  return result;
}

}  // namespace vyn::testing
