// One copy of each library in the process: vynctl carries static copies of
// OpenSSL and of the C++ runtime, and the libraries it loads later (libcurl
// with the shared libssl and libcrypto, the MQTT module) must bind to their
// own copies, never half to the executable's. The loader's own account
// (LD_DEBUG=bindings) of a `downlink` that fetches an access key over HTTP
// and then publishes through the MQTT module shows every binding made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <fstream>

#include "testing/mosquitto/probe.h"
#include "vynctl/mqtttests/app_fixture.h"

namespace vyn::mqtttests {
namespace {

struct Binding {
  std::string from;
  std::string to;
  std::string symbol;
};

// "  123:\tbinding file /lib/libcrypto.so.3 [0] to /bin/vynctl [0]: normal
// symbol `EVP_MD_size' [OPENSSL_3.0.0]" -> {from, to, symbol}.
bool ParseBinding(const std::string& line, Binding& b) {
  const std::string kFile = "binding file ", kTo = " to ", kSymbol = "symbol `";
  size_t from = line.find(kFile);
  if (from == std::string::npos) return false;
  from += kFile.size();
  size_t to = line.find(kTo, from);
  size_t symbol = line.find(kSymbol, from);
  if (to == std::string::npos || symbol == std::string::npos) return false;
  auto name = [](std::string text) {
    size_t bracket = text.rfind(" [");
    return bracket == std::string::npos ? text : text.substr(0, bracket);
  };
  b.from = name(line.substr(from, to - from));
  size_t colon = line.find(": ", to);
  b.to = name(line.substr(to + kTo.size(), colon - to - kTo.size()));
  size_t end = line.find('\'', symbol + kSymbol.size());
  b.symbol = line.substr(symbol + kSymbol.size(), end - symbol - kSymbol.size());
  return true;
}

bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

bool IsRuntime(const std::string& object) {
  return ContainsAny(object, {"libcrypto.so", "libssl.so", "libstdc++.so", "libgcc_s.so"});
}

bool IsRuntimeSymbol(const std::string& symbol) {
  for (const char* prefix : {"_Z", "__cxa_", "__gxx_", "_Unwind_", "EVP_", "SSL_", "OPENSSL_",
                             "CRYPTO_", "ERR_", "BIO_", "X509", "RAND_", "OSSL_"}) {
    if (symbol.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The sanitizers' runtime stands in for the allocator and the exit
// handlers of every object, the executable's included.
bool IsSanitizer(const std::string& object) {
  return ContainsAny(object, {"libasan.so", "libtsan.so", "libubsan.so", "liblsan.so"});
}

// Variables of the C library that the loader copies into a position-
// dependent executable: every object then uses that one copy.
bool IsCopiedCVariable(const std::string& symbol) {
  for (const char* name : {"stdin", "stdout", "stderr", "environ", "__environ",
                           "__libc_single_threaded", "optarg", "optind", "opterr", "optopt"}) {
    if (symbol == name) return true;
  }
  return false;
}

// The C library and its loader, which define a few symbols named like the
// C++ runtime's (`__cxa_atexit`, `__cxa_finalize`) as their own.
bool IsCLibrary(const std::string& object) {
  return ContainsAny(object, {"/libc.so", "/ld-linux", "/libm.so", "/libpthread.so", "/libdl.so", "/librt.so"});
}

// A binding between the executable and another object that belongs to
// OpenSSL or the C++ runtime, judged by the object that defines the symbol
// (the one bound to): another object that uses the executable's copy of a
// runtime symbol, or the executable that uses a runtime library's symbol
// or a runtime symbol defined anywhere but in the C library.
bool BindsAcross(const Binding& b, const std::string& executable) {
  bool from_exe = b.from == executable, to_exe = b.to == executable;
  if (from_exe == to_exe) return false;
  if (IsSanitizer(from_exe ? b.to : b.from)) return false;
  if (to_exe) return IsRuntimeSymbol(b.symbol) || (IsRuntime(b.from) && !IsCopiedCVariable(b.symbol));
  if (IsRuntime(b.to)) return true;
  return IsRuntimeSymbol(b.symbol) && !IsCLibrary(b.to);
}

TEST(Bindings, RecognisesBindingsAcross) {
  const std::string exe = "/x/vynctl";
  struct Case {
    const char* line;
    bool across;
  } cases[] = {
      {"  1:\tbinding file /lib/libcrypto.so.3 [0] to /x/vynctl [0]: normal symbol `EVP_MD_size' "
       "[OPENSSL_3.0.0]",
       true},
      {"  1:\tbinding file /lib/libstdc++.so.6 [0] to /x/vynctl [0]: normal symbol `_ZNSs4_Rep' "
       "[GLIBCXX_3.4]",
       true},
      {"  1:\tbinding file /proc/self/fd/5 [0] to /x/vynctl [0]: normal symbol `__cxa_throw'", true},
      {"  1:\tbinding file /lib/libc.so.6 [0] to /x/vynctl [0]: normal symbol `stdout' [GLIBC_2.2.5]",
       false},
      {"  1:\tbinding file /lib/libcrypto.so.3 [0] to /lib/libc.so.6 [0]: normal symbol `malloc' "
       "[GLIBC_2.2.5]",
       false},
      {"  1:\tbinding file /x/vynctl [0] to /lib/libc.so.6 [0]: normal symbol `write'", false},
      {"  1:\tbinding file /x/vynctl [0] to /lib/libstdc++.so.6 [0]: normal symbol "
       "`__cxa_pure_virtual' [CXXABI_1.3]",
       true},
      {"  1:\tbinding file /lib/libstdc++.so.6 [0] to /x/vynctl [0]: normal symbol `stderr'", false},
      {"  1:\tbinding file /lib/libssl.so.3 [0] to /x/vynctl [0]: normal symbol `SSL_new'", true},
      {"  1:\tbinding file /x/vynctl [0] to /lib/libasan.so.8 [0]: normal symbol `_Znwm'", false},
      // The C library's own exit handlers, named like the C++ runtime's.
      {"  1:\tbinding file /x/vynctl [0] to /lib/x86_64-linux-gnu/libc.so.6 [0]: normal symbol "
       "`__cxa_atexit' [GLIBC_2.2.5]",
       false},
      {"  1:\tbinding file /x/vynctl [0] to /lib/x86_64-linux-gnu/libc.so.6 [0]: normal symbol "
       "`__cxa_finalize' [GLIBC_2.2.5]",
       false},
      {"  1:\tbinding file /x/vynctl [0] to /lib/libcrypto.so.3 [0]: normal symbol `CRYPTO_free'", true},
      {"  1:\tbinding file /x/vynctl [0] to /lib/libgcc_s.so.1 [0]: normal symbol `_Unwind_Resume'", true},
      {"  1:\tbinding file /x/vynctl [0] to /proc/self/fd/5 [0]: normal symbol `__cxa_throw'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Binding b;
    ASSERT_TRUE(ParseBinding(c.line, b));
    EXPECT_EQ(BindsAcross(b, exe), c.across);
  }
}

class BindingsTest : public AppFixture {};

TEST_F(BindingsTest, LoadedLibrariesBindToTheirOwnCopies) {
  testing::MQTTProbe probe(broker, "myapp", "key2");
  ASSERT_TRUE(probe.Subscribe("+/devices/+/down"));
  ServeApp(R"({"id":"myapp","access_keys":[{"name":"only","key":"key2","rights":["messages:down:w"]}]})");

  std::filesystem::path dir = box.CacheHome().parent_path() / "ld-debug";
  std::filesystem::create_directories(dir);
  auto r = box.Run({"downlink", "mydev", "0a"},
                   {.env = {{"LD_DEBUG", "bindings"}, {"LD_DEBUG_OUTPUT", (dir / "ld").string()}}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(probe.WaitFor(1).size(), 1u);

  const std::string exe = testing::VynctlPath();
  std::vector<std::string> across;
  bool crypto_loaded = false, module_loaded = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      Binding b;
      if (!ParseBinding(line, b)) continue;
      crypto_loaded = crypto_loaded || b.from.find("libcrypto.so") != std::string::npos;
      module_loaded = module_loaded || b.from.rfind("/proc/self/fd/", 0) == 0;
      if (BindsAcross(b, exe)) across.push_back(b.from + " -> " + b.to + ": " + b.symbol);
    }
  }
  EXPECT_TRUE(crypto_loaded) << "libcurl's libcrypto was not loaded";
  EXPECT_TRUE(module_loaded) << "the MQTT module was not loaded";
  EXPECT_THAT(across, ::testing::IsEmpty());
}

}  // namespace
}  // namespace vyn::mqtttests
