// The locked pseudo-random source: a seeded generator read as a byte stream
// behind the random `Interface`, with every operation under one lock so
// that the generator serves one thread at a time. Two sources made with the
// same seed give the same results for the same calls.
//
//   auto r = pseudorandom::New(42);
//   r->Intn(10);
//
// Device EUIs are drawn from `Global()`, seeded from the clock; traces make
// their own source with `New`. Not for keys: use the cryptographic source.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/random/random.h"

namespace vyn::pseudorandom {

class VYNRandom : public random::Interface {
 public:
  explicit VYNRandom(std::shared_ptr<random::Interface> wrapped) : Interface(std::move(wrapped)) {}

  std::vector<uint8_t> Bytes(size_t n) override;
  void FillBytes(std::span<uint8_t> buffer) override;
  int64_t Intn(int64_t n) override;
  std::string String(int n) override;

  // The wrapped source, used under `mu`.
  std::shared_ptr<random::Interface> Interface;

 private:
  std::mutex mu;
};

// A locked source over a generator seeded with `seed`.
std::shared_ptr<random::Interface> New(int64_t seed);

// The process-wide locked source, seeded on first use with the current time
// in nanoseconds since 1970.
random::Interface& Global();

// The current time in nanoseconds since 1970, the seed of the clock-seeded
// sources.
int64_t ClockSeed();

}  // namespace vyn::pseudorandom
