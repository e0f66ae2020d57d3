// Under ThreadSanitizer, tests that link this library read the suppressions
// for the gRPC runtime's own noise (tsan.supp beside this file).
#include "common/grpc/grpctest/tsan_options.h"

extern "C" const char* __tsan_default_options() { return "suppressions=" VYN_TSAN_SUPPRESSIONS; }

namespace vyn::grpctest {
void LinkTSanOptions() {}
}  // namespace vyn::grpctest
