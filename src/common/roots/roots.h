// The built-in root certificates: the public Mozilla root store, embedded in
// the program when it is built.
//
// The pool is filled on first use and then shared: certificates added to it
// are trusted by every later TLS dial that uses it. Its blocks are not
// parsed when it is filled (the bundle's test parses every one); a TLS check
// parses only the roots that the server's chain names.
#pragma once

#include <memory>

#include "common/roots/cert_pool.h"

namespace vyn::roots {

// The one process-wide pool of the built-in roots. Thread-safe.
std::shared_ptr<CertPool> MozillaRootCAs();

}  // namespace vyn::roots
