// The log recorder of the call-layer tests: the one recorder of the tests
// (common/log/logtest), with the ThreadSanitizer options of this kit linked
// into every test that records logs.
#pragma once

#include "common/log/logtest/recorder.h"

namespace vyn::grpctest {

using logtest::Recorder;
using logtest::RecordingLogger;

// A recorder and a Debug-level logger on it.
RecordingLogger NewRecordingLogger();

}  // namespace vyn::grpctest
