/*
 * Turns a source of random bytes into buffers, bounded integers and URL-safe strings. Bytes() and
 * Intn() draw through FillBytes(), and String() through Bytes(), so a failed read is handled in
 * one place, where it ends the process. Callers therefore never get an error or a partly filled
 * buffer to deal with.
 */
#include "common/random/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "utils/base64/base64.h"
#include "utils/process/exit.h"

namespace vyn::random {
namespace {

class OpenSSLSource final : public ByteSource {
 public:
  errors::Error Read(std::span<uint8_t> buffer) override {
    // RAND_bytes takes an int count; large buffers go in pieces.
    while (!buffer.empty()) {
      size_t chunk = std::min<size_t>(buffer.size(), INT_MAX);
      if (RAND_bytes(buffer.data(), static_cast<int>(chunk)) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        return errors::New(text);
      }
      buffer = buffer.subspan(chunk);
    }
    return {};
  }
};

[[noreturn]] void Fail(const errors::Error& err) {
  std::fprintf(stderr, "random.Bytes: %s\n", err.Text().c_str());
  process::Exit(1);
}

int BitLength(uint64_t v) {
  int bits = 0;
  for (; v != 0; v >>= 1) bits++;
  return bits;
}

}  // namespace

std::shared_ptr<ByteSource> SystemSource() {
  static const auto source = std::make_shared<OpenSSLSource>();
  return source;
}

std::vector<uint8_t> VYNRandom::Bytes(size_t n) {
  std::vector<uint8_t> out(n);
  FillBytes(out);
  return out;
}

void VYNRandom::FillBytes(std::span<uint8_t> buffer) {
  // An empty request returns before the source is touched, so it cannot fail.
  if (buffer.empty()) return;
  if (errors::Error err = Source->Read(buffer)) Fail(err);
}

// For n = 1000, max is 999 and has 10 bits, so a draw is 2 bytes and top_bits is 2. The first byte
// keeps its low two bits, values run from 0 to 1023, and 1000 to 1023 are drawn again. Since max
// has its top bit set, more than half of the masked range is accepted and the loop rarely runs
// long.
int64_t VYNRandom::Intn(int64_t n) {
  if (n <= 1) return 0;
  uint64_t max = static_cast<uint64_t>(n) - 1;
  int bits = BitLength(max);
  size_t width = static_cast<size_t>(bits + 7) / 8;
  int top_bits = bits % 8 == 0 ? 8 : bits % 8;
  uint8_t buffer[8];
  // max is at least 1 here, so the draw has between 1 and 8 bytes and draw[0] exists.
  std::span<uint8_t> draw(buffer, width);
  for (;;) {
    FillBytes(draw);
    draw[0] &= static_cast<uint8_t>((1u << top_bits) - 1);
    uint64_t value = 0;
    for (uint8_t b : draw) value = value << 8 | b;
    if (value <= max) return static_cast<int64_t>(value);
  }
}

std::string VYNRandom::String(int n) {
  if (n <= 0) return "";
  // The division rounds down: n = 5 gives 30 / 8 = 3 bytes, which encode to 4 characters, and n =
  // 1 gives no bytes and an empty string.
  std::vector<uint8_t> bytes = Bytes(static_cast<size_t>(n) * 6 / 8);
  return base64::Encode(bytes, base64::kRawURL);
}

std::shared_ptr<Interface> New() { return std::make_shared<VYNRandom>(SystemSource()); }

Interface& Global() {
  static const std::shared_ptr<Interface> global = New();
  return *global;
}

}  // namespace vyn::random
