/*
 * Makes seeded random sources that threads can share. New() stacks three layers: a generator that
 * hands out bytes, the random::VYNRandom that turns bytes into integers and strings, and a wrapper
 * that holds one mutex around each whole call. All draws consume one byte stream, so a result
 * depends on the seed and on every draw made before it.
 */
#include "common/pseudorandom/pseudorandom.h"

#include <chrono>
#include <random>

namespace vyn::pseudorandom {
namespace {

// A seeded 64-bit Mersenne Twister read as a stream of bytes. Not safe for
// concurrent use on its own; the locked source serialises it.
class SeededSource final : public random::ByteSource {
 public:
  explicit SeededSource(int64_t seed) : engine_(static_cast<uint64_t>(seed)) {}

  // Splits each word low byte first and keeps the unused bytes for the next call: reads of 3 and
  // then 5 bytes give the same bytes as one read of 8.
  errors::Error Read(std::span<uint8_t> buffer) override {
    for (uint8_t& b : buffer) {
      if (left_ == 0) {
        word_ = engine_();
        left_ = 8;
      }
      b = static_cast<uint8_t>(word_);
      word_ >>= 8;
      left_--;
    }
    return {};
  }

 private:
  std::mt19937_64 engine_;
  uint64_t word_ = 0;
  int left_ = 0;
};

}  // namespace

std::vector<uint8_t> VYNRandom::Bytes(size_t n) {
  std::lock_guard<std::mutex> lock(mu);
  return Interface->Bytes(n);
}

void VYNRandom::FillBytes(std::span<uint8_t> buffer) {
  std::lock_guard<std::mutex> lock(mu);
  Interface->FillBytes(buffer);
}

int64_t VYNRandom::Intn(int64_t n) {
  // Held across the whole draw, including the repeated reads after a rejected value, so no other
  // thread's draw lands between them.
  std::lock_guard<std::mutex> lock(mu);
  return Interface->Intn(n);
}

std::string VYNRandom::String(int n) {
  std::lock_guard<std::mutex> lock(mu);
  return Interface->String(n);
}

std::shared_ptr<random::Interface> New(int64_t seed) {
  auto generator = std::make_shared<random::VYNRandom>(std::make_shared<SeededSource>(seed));
  return std::make_shared<VYNRandom>(std::move(generator));
}

int64_t ClockSeed() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

random::Interface& Global() {
  // Initialisation of a function static is thread-safe, so concurrent first callers end up with
  // the same generator.
  static const std::shared_ptr<random::Interface> global = New(ClockSeed());
  return *global;
}

}  // namespace vyn::pseudorandom
