// Under ThreadSanitizer, tests that link this library read the suppressions
// for the gRPC runtime's own noise (tsan.supp beside this file).
#include "common/grpc/grpctest/tsan_options.h"

// A longer history than the default keeps the earlier stack of a race
// restorable, which the suppressions keyed on the runtime's frames need.
extern "C" const char* __tsan_default_options() { return "history_size=7:suppressions=" VYN_TSAN_SUPPRESSIONS; }

namespace vyn::grpctest {
void LinkTSanOptions() {}
}  // namespace vyn::grpctest
