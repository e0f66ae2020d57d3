// Where payload objects live. Decoding a frame makes a payload object or
// two and drops them soon after, so each thread keeps a few freed blocks of
// every small size for the next ones, which spares the general allocator
// most of its work per frame.
#include "lorawan/payload.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VYN_LORAWAN_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYN_LORAWAN_POISON 1
#endif
#endif
#ifdef VYN_LORAWAN_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace vyn::lorawan {
namespace {

constexpr size_t kGranule = 32;  // block sizes 32, 64, 96 and 128
constexpr size_t kSizes = 4;
constexpr size_t kKept = 16;  // blocks kept per size and thread

// Plain data without a destructor, so that it stays usable while the
// thread ends, also after the drain below has run.
struct Cache {
  void* blocks[kSizes][kKept];
  size_t counts[kSizes];
  bool drain_registered;
  bool closed;  // the thread is ending: blocks go straight back
};
thread_local Cache cache;

// Returns the kept blocks to the general allocator as the thread ends.
struct Drain {
  Drain() = default;
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() {
    cache.closed = true;
    for (size_t s = 0; s < kSizes; s++) {
      while (cache.counts[s] > 0) ::operator delete(cache.blocks[s][--cache.counts[s]]);
    }
  }
};

size_t SizeClass(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

// A kept block is out of bounds for the address sanitizer until it is
// handed out again.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#ifdef VYN_LORAWAN_POISON
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
}
void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#ifdef VYN_LORAWAN_POISON
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

}  // namespace

void* Payload::operator new(size_t size) {
  size_t s = SizeClass(size);
  if (s >= kSizes) return ::operator new(size);
  size_t block = (s + 1) * kGranule;
  if (cache.counts[s] == 0) return ::operator new(block);
  void* kept = cache.blocks[s][--cache.counts[s]];
  Unpoison(kept, block);
  return kept;
}

void Payload::operator delete(void* object, size_t size) noexcept {
  size_t s = SizeClass(size);
  if (s >= kSizes || cache.closed || cache.counts[s] == kKept) return ::operator delete(object);
  if (!cache.drain_registered) {
    thread_local Drain drain;
    cache.drain_registered = true;
  }
  Poison(object, (s + 1) * kGranule);
  cache.blocks[s][cache.counts[s]++] = object;
}

}  // namespace vyn::lorawan
