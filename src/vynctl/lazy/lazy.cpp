/*
 * Opens a shared library when one of its symbols is first asked for, and hands out the symbol's
 * address. Resolve takes the library's process-wide record, opens it once however many threads
 * ask, and looks the symbol up on each call. Fail does not return, so the code after a check can
 * rely on a valid handle or address.
 */
#include "vynctl/lazy/lazy.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#define CURL_DISABLE_TYPECHECK
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include "utils/process/exit.h"

namespace vyn::lazy {
namespace {

struct Loaded {
  explicit Loaded(const char* name) : soname(name) {}
  const char* soname;
  void* handle = nullptr;
  std::once_flag once;
};

Loaded& Get(Library library) {
  static Loaded curl{"libcurl.so.4"};
  static Loaded archive{"libarchive.so.13"};
  return library == kCurl ? curl : archive;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "vynctl: %s\n", what);
  process::Exit(1);
}

}  // namespace

void* Resolve(Library library, const char* symbol) {
  Loaded& lib = Get(library);
  std::call_once(lib.once, [&lib] {
    // RTLD_LOCAL keeps the library's symbols out of the lookups of objects loaded later.
    lib.handle = ::dlopen(lib.soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) Fail(::dlerror());
  });
  void* address = ::dlsym(lib.handle, symbol);
  if (!address) Fail(::dlerror());
  return address;
}

}  // namespace vyn::lazy

using vyn::lazy::kArchive;
using vyn::lazy::kCurl;
using vyn::lazy::Resolve;

#include "vynctl/lazy/archive_functions.inc"
#include "vynctl/lazy/curl_functions.inc"
