#include "mqtt/module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "common/format/format.h"
#include "utils/errors/system.h"

// The built module (VYN_MQTT_MODULE_FILE), placed in the program's
// read-only data by the assembler.
extern "C" const unsigned char vyn_mqtt_module_start[];
extern "C" const unsigned char vyn_mqtt_module_end[];
__asm__(".section .rodata\n"
        ".balign 64\n"
        ".globl vyn_mqtt_module_start\n"
        "vyn_mqtt_module_start:\n"
        ".incbin \"" VYN_MQTT_MODULE_FILE "\"\n"
        ".globl vyn_mqtt_module_end\n"
        "vyn_mqtt_module_end:\n"
        ".previous\n");

namespace vyn::mqtt::internal {
namespace {

Result<const vyn_mqtt_module*> Failed(const std::string& reason) {
  return errors::New("mqtt: could not load the MQTT module: " + reason);
}

// Writes the module to an anonymous memory file and opens it.
// The loader's last error; it may have none to give (a symbol found with
// a null value, say).
std::string DlError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "the module has no entry point";
}

Result<const vyn_mqtt_module*> Open() {
  // Executable on purpose: kernels that know the flag may otherwise make
  // memory files non-executable. Older ones refuse the unknown flag.
  constexpr unsigned kExec = 0x10;  // MFD_EXEC
  int fd = ::memfd_create("vynctl-mqtt", MFD_CLOEXEC | kExec);
  if (fd < 0 && errno == EINVAL) fd = ::memfd_create("vynctl-mqtt", MFD_CLOEXEC);
  if (fd < 0) return Failed("memfd_create: " + errors::ErrnoText(errno));
  const unsigned char* data = vyn_mqtt_module_start;
  size_t left = static_cast<size_t>(vyn_mqtt_module_end - vyn_mqtt_module_start);
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string reason = "write: " + errors::ErrnoText(errno);
      ::close(fd);
      return Failed(reason);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The mapping keeps the memory file alive.
  ::close(fd);
  if (handle == nullptr) return Failed(DlError());
  using Entry = const vyn_mqtt_module* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, VYN_MQTT_MODULE_SYMBOL));
  if (entry == nullptr) return Failed(DlError());
  const vyn_mqtt_module* module = entry();
  if (module == nullptr || module->version != VYN_MQTT_MODULE_VERSION) {
    return Failed("unexpected module version");
  }
  // Never closed: the library's threads may outlive every client briefly.
  return module;
}

}  // namespace

Result<const vyn_mqtt_module*> LoadModule() {
  static std::once_flag once;
  static Result<const vyn_mqtt_module*> loaded = errors::New("mqtt: module not loaded");
  std::call_once(once, [] { loaded = Open(); });
  return loaded;
}

}  // namespace vyn::mqtt::internal
