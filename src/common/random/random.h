// The cryptographic random source, behind the abstract `Interface` that all
// random sources of the tool share. New keys (AppKey, AppSKey, NwkSKey) come
// from `Global()`.
//
//   std::vector<uint8_t> key = random::Global().Bytes(16);
//   std::string id = random::Global().String(16);   // 16 URL-safe characters
//
// The bytes come from one `ByteSource`: the system's cryptographic source
// (OpenSSL) here, a seeded generator in the locked pseudo-random source. A
// source that fails to deliver ends the process with "random.Bytes: <error>":
// handing out predictable bytes for a key would be worse.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "utils/errors/errors.h"

namespace vyn::random {

// A reader of random bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the whole buffer, or fails.
  virtual errors::Error Read(std::span<uint8_t> buffer) = 0;
};

// The system's cryptographically strong source (OpenSSL RAND_bytes); safe
// to read from several threads at once.
std::shared_ptr<ByteSource> SystemSource();

class Interface {
 public:
  virtual ~Interface() = default;
  // n new random bytes.
  virtual std::vector<uint8_t> Bytes(size_t n) = 0;
  // Overwrites the whole buffer with random bytes.
  virtual void FillBytes(std::span<uint8_t> buffer) = 0;
  // A uniform integer in [0, n); 0 for n below 1.
  virtual int64_t Intn(int64_t n) = 0;
  // n * 6 / 8 random bytes in URL-safe Base64 without padding: n characters
  // when n mod 4 is 0, 2 or 3, n - 1 when it is 1.
  virtual std::string String(int n) = 0;
};

// The random source over one ByteSource.
class VYNRandom : public Interface {
 public:
  explicit VYNRandom(std::shared_ptr<ByteSource> source) : Source(std::move(source)) {}

  std::vector<uint8_t> Bytes(size_t n) override;
  // One read from Source; a failed read ends the process.
  void FillBytes(std::span<uint8_t> buffer) override;
  // Draws ceil(bits(n - 1) / 8) bytes at a time, masks the excess top bits
  // and rejects values of n and above, so every value is equally likely.
  int64_t Intn(int64_t n) override;
  std::string String(int n) override;

  std::shared_ptr<ByteSource> Source;
};

// A new source over the system's cryptographic bytes.
std::shared_ptr<Interface> New();

// The process-wide cryptographic source, made on first use.
Interface& Global();

}  // namespace vyn::random
