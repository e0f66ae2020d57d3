// Pulls the ThreadSanitizer options of tsan_options.cpp into every test
// binary that uses the test server or the recorder.
#pragma once

namespace vyn::grpctest {
void LinkTSanOptions();
}  // namespace vyn::grpctest
