// Loading libcurl and libarchive on first use instead of at start-up.
//
// Most runs of vynctl (`config`, `--help`, a wrong argument count, a missing
// login) never make a request nor unpack a release, yet loading these
// libraries with their dozens of dependencies takes several times longer
// than the whole rest of such a run. The program is therefore linked against
// the forwarding functions of this folder, which open the library with
// dlopen the first time one of its functions is called. The forwarders keep
// the library's own prototypes, so callers include the usual headers and
// notice nothing.
#pragma once

namespace vyn::lazy {

enum Library { kCurl, kArchive };

// The address of `symbol` in `library`, loading the library on first use.
// A library or symbol that cannot be found ends the process with status 1
// and the loader's message on standard error.
void* Resolve(Library library, const char* symbol);

}  // namespace vyn::lazy
