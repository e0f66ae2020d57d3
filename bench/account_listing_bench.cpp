// `vynctl applications list` against a local fake account server, next to
// curl fetching the same answer from the same server, in one run: each
// iteration runs both programs once, so drift between them cancels. Reported
// per listing size:
//   vynctl_ms, curl_ms, time_ratio   wall time of each process and their ratio
//   vynctl_cpu_ms, curl_cpu_ms       CPU time (user and system) of each, the
//                                    steadier figure on a busy machine
//   peak_MB                          the largest resident size of vynctl
//   added_MB, memory_ratio           what the listing adds to vynctl's largest
//                                    resident size (over an empty listing),
//                                    and that against the size of the body
//   empty_ms                         vynctl's time for an empty listing: the
//                                    fixed cost of a run
// The fake serves a prepared body without copying it, so both programs see
// the same server cost. Needs curl at /usr/bin/curl.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "listing.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"

namespace {

using namespace vyn;

using bench::Listing;

// The fake account server: the listing of the size asked for last, and the
// scoped token the listing needs.
class FakeServer {
 public:
  FakeServer() {
    server_.Get("/api/v2/applications", [this](const httplib::Request&, httplib::Response& res) {
      std::shared_ptr<const std::string> body = body_;
      res.set_content_provider(body->size(), "application/json",
                               [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, length);
                               });
    });
    server_.Post("/users/restrict-token", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"access_token":"scoped-apps-token"})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) std::abort();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeServer() {
    server_.stop();
    thread_.join();
  }
  // Not while a request is served: the benchmark sets it between runs.
  void Serve(int applications) {
    if (applications != size_) body_ = std::make_shared<const std::string>(Listing(applications));
    size_ = applications;
  }
  size_t BodySize() const { return body_->size(); }
  int Port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int size_ = -1;
  std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>();
};

struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;
  double peak_bytes = 0;
};

double Seconds(const struct timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs the measured programs from a small process forked before the
// benchmark allocates anything or starts a thread: a child's largest
// resident size counts the memory of the process it was started from, so
// children of the benchmark itself would carry its copy of the listing.
class Launcher {
 public:
  static Launcher& Get() {
    static Launcher launcher;
    return launcher;
  }

  // Runs `args` with `env`, standard output and error to /dev/null; aborts
  // when the program fails, so that a broken run is never measured.
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    WriteList(to_launcher_, args);
    WriteList(to_launcher_, env);
    Outcome out;
    ReadAll(from_launcher_, &out, sizeof out);
    if (out.seconds < 0) std::abort();
    return out;
  }

 private:
  Launcher() {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) std::abort();
    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      Serve(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    to_launcher_ = down[1];
    from_launcher_ = up[0];
  }

  static void ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = read(fd, p, size);
      if (n <= 0) std::exit(0);  // the benchmark went away
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  static void WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd, p, size);
      if (n <= 0) std::abort();
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  static void WriteList(int fd, const std::vector<std::string>& list) {
    const size_t count = list.size();
    WriteAll(fd, &count, sizeof count);
    for (const auto& s : list) {
      const size_t size = s.size();
      WriteAll(fd, &size, sizeof size);
      WriteAll(fd, s.data(), size);
    }
  }
  static std::vector<std::string> ReadList(int fd) {
    size_t count = 0;
    ReadAll(fd, &count, sizeof count);
    std::vector<std::string> list(count);
    for (auto& s : list) {
      size_t size = 0;
      ReadAll(fd, &size, sizeof size);
      s.resize(size);
      ReadAll(fd, s.data(), size);
    }
    return list;
  }

  static void Serve(int in, int out) {
    for (;;) {
      std::vector<std::string> args = ReadList(in), env = ReadList(in);
      std::vector<char*> argv, envp;
      for (auto& s : args) argv.push_back(s.data());
      argv.push_back(nullptr);
      for (auto& s : env) envp.push_back(s.data());
      envp.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      Outcome result{-1, 0, 0};
      const auto start = std::chrono::steady_clock::now();
      pid_t pid = 0;
      if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          const auto end = std::chrono::steady_clock::now();
          result = {std::chrono::duration<double>(end - start).count(),
                    Seconds(usage.ru_utime) + Seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) * 1024};
        }
      }
      posix_spawn_file_actions_destroy(&actions);
      WriteAll(out, &result, sizeof result);
    }
  }

  int to_launcher_ = -1;
  int from_launcher_ = -1;
};

Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return Launcher::Get().Run(args, env);
}

FakeServer& Server() {
  static FakeServer server;
  return server;
}

// A sandbox logged in at the fake server, with the scoped token stored by a
// first run.
testing::Sandbox& Box() {
  static testing::Sandbox* box = [] {
    auto* b = new testing::Sandbox();
    b->Env()["VYNCTL_AUTH_SERVER"] = Server().URL();
    testing::WriteLogin(*b, Server().Port());
    return b;
  }();
  return *box;
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (const auto& [name, value] : Box().Env()) env.push_back(name + "=" + value);
  return env;
}

Outcome RunList() { return RunProgram({testing::VynctlPath(), "applications", "list"}, Environment()); }

Outcome RunCurl() {
  return RunProgram({"/usr/bin/curl", "-sSf", "-o", "/dev/null", Server().URL() + "/api/v2/applications"},
                    Environment());
}

void BM_ApplicationsList(benchmark::State& state) {
  Server().Serve(0);
  RunList();  // stores the scoped token
  const Outcome empty = RunList();
  Server().Serve(static_cast<int>(state.range(0)));
  double ours = 0, curl = 0, ours_cpu = 0, curl_cpu = 0, peak = 0;
  for (auto _ : state) {
    const Outcome list = RunList();
    const Outcome fetch = RunCurl();
    ours += list.seconds;
    curl += fetch.seconds;
    ours_cpu += list.cpu_seconds;
    curl_cpu += fetch.cpu_seconds;
    peak = std::max(peak, list.peak_bytes);
    state.SetIterationTime(list.seconds);
  }
  const double runs = static_cast<double>(state.iterations());
  const double body = static_cast<double>(Server().BodySize());
  state.counters["vynctl_ms"] = ours / runs * 1e3;
  state.counters["curl_ms"] = curl / runs * 1e3;
  state.counters["time_ratio"] = ours / curl;
  state.counters["vynctl_cpu_ms"] = ours_cpu / runs * 1e3;
  state.counters["curl_cpu_ms"] = curl_cpu / runs * 1e3;
  state.counters["body_MB"] = body / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["empty_ms"] = empty.seconds * 1e3;
  state.counters["added_MB"] = (peak - empty.peak_bytes) / 1e6;
  state.counters["memory_ratio"] = (peak - empty.peak_bytes) / body;
}
BENCHMARK(BM_ApplicationsList)->Arg(1000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsList)->Arg(10000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsList)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Launcher::Get();  // before the server's thread and the listings
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
