/*
 * Returns a default-constructed RecordingLogger, calling LinkTSanOptions first on each request.
 */
#include "common/grpc/grpctest/recorder.h"

#include "common/grpc/grpctest/tsan_options.h"

namespace vyn::grpctest {

RecordingLogger NewRecordingLogger() {
  LinkTSanOptions();
  return RecordingLogger();
}

}  // namespace vyn::grpctest
