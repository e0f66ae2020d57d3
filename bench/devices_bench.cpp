// Whole-command costs of the device commands, each a vynctl child process
// against the test kit's in-process fakes (Discovery and Handler over TLS,
// the account server over HTTP), with CPU time and peak memory as the
// kernel counted them for the child:
//
//   FixedCost            `devices info` of one device beside `applications
//                        info` (its reference: an account command), and
//                        the ratio of their CPU times.
//   DevicesList/N        `devices list` of N devices: CPU and peak memory
//                        per device above an empty application's run, and
//                        that memory against the Handler's answer.
//   ExportAll/N          `devices export-all` of N devices beside a plain
//                        writer (this program run with --plain-writer N:
//                        printf of the same lines from records in memory),
//                        and the ratio of their CPU per device. The two
//                        outputs must be the same bytes.
//   DecodeAll/N, DecodeKeptEncoded/N
//                        in-process: the answer decoded whole, against kept
//                        encoded and each device decoded when read.
//
// Each figure is the least over the runs (other work on the machine only
// adds to a run's cost); a per-device figure is the run's cost above that of
// an empty application, divided by N. `devices_bench --serve N` starts the
// fakes with N devices and prints their environment, for profiling one
// command by hand (valgrind --tool=callgrind).
//
//   devices_bench                 sizes 1k, 10k and 100k
//   devices_bench --smoke         one short run of each at 100 devices
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handler.h"
#include "testing/network/kit.h"

namespace {

namespace testing = vyn::testing;
using vyn::testing::Answer;
using vyn::testing::RunResult;

constexpr char kPlan[] = "EU_863_870";
constexpr char kApplication[] =
    R"({"id":"test","name":"Test application","euis":["70B3D57EF0000024"],)"
    R"("access_keys":[{"name":"default key","key":"vyn-key.b3nch4","rights":["messages:up:r","devices"]}],)"
    R"("collaborators":[{"username":"alice","rights":["settings","devices"]}]})";

// One device of the benchmark's application in plain values: even indexes
// are personalised devices with a session, odd ones over-the-air devices
// with an AppKey and no session.
struct PlainDevice {
  char dev_id[16];
  char description[40];
  unsigned char dev_eui[8], dev_addr[4], app_key[16], app_s_key[16], nwk_s_key[16];
  unsigned f_cnt_up, f_cnt_down;
  bool session;
};

// The same values as the plain writer holds them: texts ready to print.
struct PlainText {
  char dev_eui[17], dev_addr[9], app_key[33], app_s_key[33], nwk_s_key[33];
};

void Hex(char* out, const unsigned char* b, size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t k = 0; k < n; k++) {
    out[2 * k] = kDigits[b[k] >> 4];
    out[2 * k + 1] = kDigits[b[k] & 15];
  }
  out[2 * n] = 0;
}

PlainText TextOf(const PlainDevice& d) {
  PlainText t;
  Hex(t.dev_eui, d.dev_eui, 8);
  Hex(t.dev_addr, d.dev_addr, 4);
  Hex(t.app_key, d.app_key, 16);
  Hex(t.app_s_key, d.app_s_key, 16);
  Hex(t.nwk_s_key, d.nwk_s_key, 16);
  return t;
}

PlainDevice MakePlain(int i) {
  PlainDevice d{};
  std::snprintf(d.dev_id, sizeof d.dev_id, "dev-%06d", i);
  std::snprintf(d.description, sizeof d.description, "Sensor %d on the north roof", i);
  const auto u = static_cast<unsigned>(i);
  for (int k = 0; k < 8; k++) d.dev_eui[k] = static_cast<unsigned char>(k < 4 ? 0x10 + k : u >> (8 * (7 - k)));
  for (int k = 0; k < 4; k++) d.dev_addr[k] = static_cast<unsigned char>(k == 0 ? 0x26 : u >> (8 * (3 - k)));
  for (int k = 0; k < 16; k++) {
    d.app_key[k] = static_cast<unsigned char>(0xA0 + k + u);
    d.app_s_key[k] = static_cast<unsigned char>(0x30 + 3 * k + u);
    d.nwk_s_key[k] = static_cast<unsigned char>(0x50 + 5 * k + u);
  }
  d.session = i % 2 == 0;
  d.f_cnt_up = u % 1000;
  d.f_cnt_down = u % 77;
  return d;
}

std::string Bytes(const unsigned char* b, size_t n) { return std::string(reinterpret_cast<const char*>(b), n); }

::handler::Device MakeDevice(int i) {
  const PlainDevice p = MakePlain(i);
  ::handler::Device d;
  d.set_app_id(testing::kAppID);
  d.set_dev_id(p.dev_id);
  d.set_description(p.description);
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  lora->set_app_id(testing::kAppID);
  lora->set_dev_id(p.dev_id);
  lora->set_app_eui(testing::HexBytes(testing::kAppEUI));
  lora->set_dev_eui(Bytes(p.dev_eui, 8));
  if (p.session) {
    lora->set_dev_addr(Bytes(p.dev_addr, 4));
    lora->set_app_s_key(Bytes(p.app_s_key, 16));
    lora->set_nwk_s_key(Bytes(p.nwk_s_key, 16));
  } else {
    lora->set_app_key(Bytes(p.app_key, 16));
  }
  lora->set_f_cnt_up(p.f_cnt_up);
  lora->set_f_cnt_down(p.f_cnt_down);
  return d;
}

// The reference of the export: the same lines, printed with printf from
// plain records whose values are texts already. Returns the CPU seconds of
// the printing loop alone.
double PlainWriter(int n) {
  std::vector<PlainDevice> devices;
  std::vector<PlainText> texts;
  devices.reserve(static_cast<size_t>(n));
  texts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    devices.push_back(MakePlain(i));
    texts.push_back(TextOf(devices.back()));
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  for (size_t i = 0; i < devices.size(); i++) {
    const PlainDevice& d = devices[i];
    const PlainText& t = texts[i];
    std::printf(R"({"ids":{"device_id":"%s","application_ids":{"application_id":"%s"},"dev_eui":"%s",)"
                R"("join_eui":"%s"},"name":"%s","description":"%s",)",
                d.dev_id, testing::kAppID, t.dev_eui, testing::kAppEUI, d.dev_id, d.description);
    if (d.session) std::printf(R"("dev_addr":"%s",)", t.dev_addr);
    std::printf(R"("lorawan_version":"MAC_V1_0_2","lorawan_phy_version":"PHY_V1_0_2_REV_B",)"
                R"("frequency_plan_id":"%s","supports_join":%s,)",
                kPlan, d.session ? "false" : "true");
    if (!d.session) std::printf(R"("root_keys":{"app_key":{"key":"%s"}},)", t.app_key);
    std::printf(R"("mac_settings":{"rx1_delay":{"value":"RX_DELAY_1"},"supports_32_bit_f_cnt":false,)"
                R"("resets_f_cnt":false})");
    if (d.session) {
      std::printf(R"(,"session":{"dev_addr":"%s","keys":{"app_s_key":{"key":"%s"},"f_nwk_s_int_key":{"key":"%s"}},)"
                  R"("last_f_cnt_up":%u,"last_n_f_cnt_down":%u})",
                  t.dev_addr, t.app_s_key, t.nwk_s_key, d.f_cnt_up, d.f_cnt_down);
    }
    std::printf("}\n");
  }
  std::fflush(stdout);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
}

std::string self_path;  // this program, for the plain writer's and the measured runs

// A run of vynctl and what it cost: CPU seconds (user and system) and peak
// resident bytes.
struct Measured {
  RunResult run;
  double cpu = 0, rss = 0;
};

// The --measure mode: runs the program of `argv` as a child, waits for it
// and writes its CPU seconds and peak resident bytes to `file`. The child is
// started from this small fresh process and not from the benchmark itself,
// because the kernel counts a child's peak from the memory of the process
// it was forked from (the benchmark holds the Handler's answers).
int Measure(const char* file, char** argv) {
  pid_t pid = ::fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return 126;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::FILE* f = std::fopen(file, "w");
  if (!f) return 126;
  std::fprintf(f, "%.6f %ld\n", seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss * 1024);
  std::fclose(f);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// The kit outside a test: one account server, Discovery and Handler for the
// whole benchmark run.
class Kit : public testing::NetworkKit {
 public:
  Kit() {
    account.On("GET", "/api/v2/applications/test", testing::Reply::JSON(200, kApplication));
    handler.calls.On("GetDevice", Answer::Reply(MakeDevice(0)));
    StartHandler();
  }
  void TestBody() override {}

  // Scripts the device list of n devices and returns its encoded size.
  size_t ServeDevices(int n) {
    handler.calls.ClearCalls();
    std::vector<::handler::Device> devices;
    devices.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) devices.push_back(MakeDevice(i));
    ::handler::DeviceList list = testing::DeviceListOf(devices);
    handler.calls.On("GetDevicesForApplication", Answer::Reply(list));
    return list.ByteSizeLong();
  }

  // Runs vynctl through this program's --measure mode and returns its
  // result with its costs.
  Measured Vynctl(const std::vector<std::string>& args) {
    const std::string costs = (box.Root() / "costs").string();
    std::vector<std::string> measured = {"--measure", costs, testing::VynctlPath()};
    measured.insert(measured.end(), args.begin(), args.end());
    Measured m;
    m.run = Checked(box.RunProgram(self_path, measured, {.timeout = std::chrono::seconds(120)}));
    std::FILE* f = std::fopen(costs.c_str(), "r");
    if (!f || std::fscanf(f, "%lf %lf", &m.cpu, &m.rss) != 2) std::abort();
    std::fclose(f);
    return m;
  }
  const std::map<std::string, std::string>& Environment() { return box.Env(); }
  std::string Root() const { return box.Root().string(); }
  RunResult Plain(int n) { return Checked(box.RunProgram(self_path, {"--plain-writer", std::to_string(n)})); }

 private:
  static RunResult Checked(RunResult r) {
    if (r.status != 0) {
      std::fprintf(stderr, "run failed with status %d:\n%s\n%s\n", r.status, r.out.substr(0, 2000).c_str(),
                   r.err.substr(0, 2000).c_str());
      std::abort();
    }
    return r;
  }
};

Kit& TheKit() {
  static Kit* kit = new Kit();
  return *kit;
}

// The least of each figure over the runs: other work on the machine only
// ever adds to a run's cost.
struct Least {
  double cpu = 1e300, rss = 1e300;
  void Add(const Measured& m) {
    cpu = std::min(cpu, m.cpu);
    rss = std::min(rss, m.rss);
  }
};

void FixedCost(benchmark::State& state) {
  Kit& kit = TheKit();
  Least ours, reference;
  for (auto _ : state) {
    ours.Add(kit.Vynctl({"devices", "info", "dev-000000"}));
    reference.Add(kit.Vynctl({"applications", "info"}));
  }
  state.counters["devices_info_cpu_ms"] = ours.cpu * 1e3;
  state.counters["applications_info_cpu_ms"] = reference.cpu * 1e3;
  state.counters["ratio"] = ours.cpu / reference.cpu;
}

void DevicesList(benchmark::State& state) {
  Kit& kit = TheKit();
  const int n = static_cast<int>(state.range(0));
  Least empty, full;
  kit.ServeDevices(0);
  const std::vector<std::string> args = {"devices", "list"};
  for (int i = 0; i < 3; i++) empty.Add(kit.Vynctl(args));
  const double answer = static_cast<double>(kit.ServeDevices(n));
  for (auto _ : state) full.Add(kit.Vynctl(args));
  state.counters["cpu_us_per_device"] = (full.cpu - empty.cpu) / n * 1e6;
  state.counters["rss_bytes_per_device"] = (full.rss - empty.rss) / n;
  state.counters["answer_bytes_per_device"] = answer / n;
  state.counters["rss_over_answer"] = (full.rss - empty.rss) / answer;
}

void ExportAll(benchmark::State& state) {
  Kit& kit = TheKit();
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> args = {"devices", "export-all", "--frequency-plan-id", kPlan};
  Least empty, full;
  double plain = 1e300;
  kit.ServeDevices(0);
  for (int i = 0; i < 3; i++) empty.Add(kit.Vynctl(args));
  const double answer = static_cast<double>(kit.ServeDevices(n));
  bool compared = false;
  for (auto _ : state) {
    Measured ours = kit.Vynctl(args);
    RunResult reference = kit.Plain(n);
    if (!compared && ours.run.out != reference.out) {
      state.SkipWithError("the export and the plain writer wrote different bytes");
      return;
    }
    compared = true;
    full.Add(ours);
    plain = std::min(plain, std::stod(reference.err));
  }
  const double per_device = (full.cpu - empty.cpu) / n;
  state.counters["export_cpu_us_per_device"] = per_device * 1e6;
  state.counters["plain_cpu_us_per_device"] = plain / n * 1e6;
  state.counters["ratio"] = per_device * n / plain;
  state.counters["rss_bytes_per_device"] = (full.rss - empty.rss) / n;
  state.counters["rss_over_answer"] = (full.rss - empty.rss) / answer;
  state.counters["empty_rss_mb"] = empty.rss / 1e6;
  state.counters["full_rss_mb"] = full.rss / 1e6;
}

// The --serve mode, for profiling one command by hand: the fakes with n
// devices, the sandbox's environment printed as shell assignments, until
// standard input ends.
int Serve(int n) {
  Kit& kit = TheKit();
  kit.ServeDevices(n);
  for (const auto& [name, value] : kit.Environment()) std::printf("export %s='%s'\n", name.c_str(), value.c_str());
  std::printf("cd '%s'\n", kit.Root().c_str());
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}

// The Handler's answer of n devices, encoded.
std::vector<uint8_t> AnswerOf(int n) {
  std::vector<::handler::Device> devices;
  for (int i = 0; i < n; i++) devices.push_back(MakeDevice(i));
  const std::string wire = testing::DeviceListOf(devices).SerializeAsString();
  return std::vector<uint8_t>(wire.begin(), wire.end());
}

// In-process: the answer decoded whole into records, against kept encoded
// (checked once) with every device decoded again, as the commands read it.
void DecodeAll(benchmark::State& state) {
  const std::vector<uint8_t> bytes = AnswerOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vyn::handler::DeviceList list;
    if (list.Unmarshal(bytes)) state.SkipWithError("does not decode");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DecodeKeptEncoded(benchmark::State& state) {
  const std::vector<uint8_t> bytes = AnswerOf(static_cast<int>(state.range(0)));
  vyn::handler::Device device;
  for (auto _ : state) {
    vyn::handler::EncodedDevices devices;
    if (devices.Assign(bytes)) state.SkipWithError("does not decode");
    for (size_t i = 0; i < devices.size(); ++i) devices.Decode(i, device);
    benchmark::DoNotOptimize(device);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2], argv + 3);
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return Serve(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--plain-writer") == 0) {
    double cpu = PlainWriter(std::atoi(argv[2]));
    std::fprintf(stderr, "%.9f\n", cpu);
    return 0;
  }
  self_path = "/proc/self/exe";
  char resolved[4096];
  ssize_t len = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (len > 0) self_path.assign(resolved, static_cast<size_t>(len));

  bool smoke = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  const std::vector<int64_t> sizes = smoke ? std::vector<int64_t>{100} : std::vector<int64_t>{1000, 10000, 100000};
  auto* fixed = benchmark::RegisterBenchmark("FixedCost", FixedCost)->Unit(benchmark::kMillisecond);
  auto* list = benchmark::RegisterBenchmark("DevicesList", DevicesList)->Unit(benchmark::kMillisecond);
  auto* exports = benchmark::RegisterBenchmark("ExportAll", ExportAll)->Unit(benchmark::kMillisecond);
  for (int64_t n : sizes) {
    list->Arg(n);
    exports->Arg(n);
  }
  for (auto* b : {fixed, list, exports}) b->Iterations(smoke ? 1 : 5);
  for (auto* b : {benchmark::RegisterBenchmark("DecodeAll", DecodeAll),
                  benchmark::RegisterBenchmark("DecodeKeptEncoded", DecodeKeptEncoded)}) {
    b->Arg(smoke ? 100 : 10000);
    if (smoke) b->Iterations(1);
  }

  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
