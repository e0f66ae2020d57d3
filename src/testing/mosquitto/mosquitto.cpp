/*
 * Runs a real mosquitto broker on a loopback port for the length of an object's life. The
 * constructor makes a private directory, writes the password and access files the options ask for,
 * then picks a port, writes the configuration and launches, trying again with another port when
 * that fails. Stop and Start reuse the same directory, port and configuration, so clients can
 * reconnect to the same address after a restart. The broker's log file serves both for error
 * messages and for tests that wait for an event.
 */
#include "testing/mosquitto/mosquitto.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vyn::testing {
namespace {

constexpr const char* kBroker = "/usr/sbin/mosquitto";
constexpr const char* kPasswd = "/usr/bin/mosquitto_passwd";
// Limits one launch, not the constructor: five attempts can take about 50 seconds.
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr int kPortAttempts = 5;

[[noreturn]] void Abort(const std::string& why) {
  std::fprintf(stderr, "mosquitto test broker: %s\n", why.c_str());
  std::abort();
}

// A port that nothing listens on right now. Another process may take it
// before the broker binds it; Launch then fails and the caller picks again.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) Abort(std::string("socket: ") + std::strerror(errno));
  // The zeroed address leaves port 0, which asks the system for a free port; getsockname then
  // tells which one it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    Abort(std::string("bind: ") + std::strerror(errno));
  }
  close(fd);
  return ntohs(addr.sin_port);
}

// Tests only that a TCP connection succeeds; no MQTT is spoken.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Forks and execs argv with stdout and stderr appended to `log` (or
// discarded); the child is ended by the system when the calling thread ends.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  // Built before the fork because allocating memory is not allowed in the child. The pointers lead
  // into `args`, which outlives the call.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* out = log.empty() ? "/dev/null" : log.c_str();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls until exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Catches a parent that ended between the fork and the prctl, in which case the death signal
  // would not come.
  if (getppid() != parent) _exit(127);
  // Append mode makes both streams, and a later launch, add to the log instead of overwriting it.
  int fd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

// Waits for the child's end; SIGKILL when it outlives `timeout`.
void Reap(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // An error other than an interruption, such as no such child, also counts as ended, so the
    // loop cannot wait for a process that is not there.
    if (r == pid || (r < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Run(const std::vector<std::string>& args) {
  pid_t pid = Spawn(args, "");
  if (pid < 0) return false;
  int status = 0;
  // Waits without a time limit, which suits short helper commands; a signal death or a non-zero
  // exit counts as failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A broker started as root switches to the user named in its configuration. Naming the current one
// keeps the private directory readable to it.
std::string CurrentUser() {
  passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

}  // namespace

Mosquitto::Mosquitto(MosquittoOptions options) : options_(std::move(options)) {
  std::string base = (std::filesystem::temp_directory_path() / "vyn-mosquitto-XXXXXX").string();
  if (!mkdtemp(base.data())) Abort(std::string("mkdtemp: ") + std::strerror(errno));
  dir_ = base;
  if (!options_.users.empty()) {
    std::string file = dir_ + "/passwd";
    // mosquitto_passwd without its create option expects an existing file, so an empty one is made
    // first.
    std::ofstream(file).close();
    for (const auto& [user, password] : options_.users) {
      if (!Run({kPasswd, "-b", file, user, password})) Abort("mosquitto_passwd failed for " + user);
    }
  }
  if (!options_.acl.empty()) {
    // The stream closes with this block, so the rules are on disk before the broker reads them.
    std::ofstream acl(dir_ + "/acl");
    for (const std::string& line : options_.acl) acl << line << "\n";
  }
  std::string reason;
  for (int attempt = 0; attempt < kPortAttempts; attempt++) {
    // The configuration names the port, so each new port needs a new file before the launch.
    port_ = FreePort();
    WriteConfig();
    if (Launch(reason)) return;
  }
  Abort("could not start: " + reason + "\n" + Log());
}

Mosquitto::~Mosquitto() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string Mosquitto::Address() const { return "127.0.0.1:" + std::to_string(port_); }
std::string Mosquitto::LocalhostAddress() const { return "localhost:" + std::to_string(port_); }
std::string Mosquitto::URL() const { return "tcp://" + Address(); }

void Mosquitto::WriteConfig() const {
  std::ofstream conf(dir_ + "/mosquitto.conf");
  conf << "listener " << port_ << " 127.0.0.1\n"
       << "persistence false\n"
       << "user " << CurrentUser() << "\n"
       << "log_dest file " << dir_ << "/mosquitto.log\n"
       << "log_type all\n"
       << "connection_messages true\n";
  // Without users anyone may connect; with users a name and password become mandatory.
  if (options_.users.empty()) {
    conf << "allow_anonymous true\n";
  } else {
    conf << "allow_anonymous false\n"
         << "password_file " << dir_ << "/passwd\n";
  }
  if (!options_.acl.empty()) conf << "acl_file " << dir_ << "/acl\n";
}

bool Mosquitto::Launch(std::string& reason) {
  pid_t pid = Spawn({kBroker, "-c", dir_ + "/mosquitto.conf"}, dir_ + "/mosquitto.log");
  if (pid < 0) {
    reason = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Looked at before the connection test, so that another process listening on the port is not
    // taken for a broker that has already ended. This waitpid also reaps the child, so nothing is
    // left to clean up.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      reason = "the broker ended at start (port " + std::to_string(port_) + " taken?)";
      return false;
    }
    if (Accepts(port_)) {
      // Set only once the broker accepts connections; failed launches leave it as it was.
      pid_ = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  Reap(pid, kStopTimeout);
  reason = "the broker did not accept connections in time";
  return false;
}

void Mosquitto::Stop() {
  // Makes a second Stop harmless and guards the kill: a pid of -1 would signal every process this
  // user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  Reap(pid_, kStopTimeout);
  pid_ = -1;
}

bool Mosquitto::Start() {
  // Launches with the port and configuration file of the last attempt and picks no new port, so it
  // fails if another process has taken the port meanwhile.
  if (Running()) return true;
  std::string reason;
  if (Launch(reason)) return true;
  std::fprintf(stderr, "mosquitto test broker: could not restart: %s\n", reason.c_str());
  return false;
}

void Mosquitto::Restart() {
  Stop();
  if (!Start()) Abort("restart failed\n" + Log());
}

std::string Mosquitto::Log() const {
  std::ifstream in(dir_ + "/mosquitto.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Mosquitto::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
  // The whole log is searched each time, so a line from before the call matches too. The first
  // look comes before the deadline check, so even a zero time-out reads the log once.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (Log().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vyn::testing
