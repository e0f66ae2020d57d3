// Decodes arbitrary bytes as every registered message class. A decode may
// fail, but never crash, hang or grow without bound; what decodes must
// print, compare and encode again to bytes that decode to the same
// encoding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "api/stats.h"
#include "codec/registry.h"
#include "codec/sample/sample_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<const vyn::codec::MessageType*> types = [] {
    // Keep the registrations linked: the statistics, and the sample records
    // that hold every field kind of the engine.
    (void)vyn::api::ApiFile();
    (void)vyn::sample::SampleFile();
    return vyn::codec::Registry::Global().Messages();
  }();
  std::span<const uint8_t> input(data, size);
  for (const vyn::codec::MessageType* t : types) {
    std::unique_ptr<vyn::codec::Message> m = t->make();
    if (m->Unmarshal(input)) continue;
    std::vector<uint8_t> once = m->Marshal();
    if (once.size() != m->Size()) std::abort();
    std::unique_ptr<vyn::codec::Message> again = t->make();
    if (again->Unmarshal(once)) std::abort();
    if (again->Marshal() != once) std::abort();
    (void)m->String();
    (void)m->Equal(*again);
  }
  return 0;
}
