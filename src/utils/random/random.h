// The test-data generator: plausible LoRaWAN test values (identifiers,
// signal figures, frequencies, data rates, EUIs) drawn from a random source,
// by default a locked pseudo-random source seeded from the clock. The MQTT
// client names its connections with `testdata::Global().String(16)`.
//
//   testdata::Global().ID()     // e.g. "k3x9-q2ab_7", always a valid ID
//   testdata::Global().Datr()   // one of SF12BW125 ... SF7BW125, SF7BW250
//
// Its namespace is nested so that its VYNRandom stays apart from the
// cryptographic source's type of the same name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/random/random.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::random::testdata {

// The uplink frequencies in MHz that Freq() picks from.
extern const std::array<float, 18> freqs;

class VYNRandom : public random::Interface {
 public:
  explicit VYNRandom(std::shared_ptr<random::Interface> wrapped) : Interface(std::move(wrapped)) {}

  std::vector<uint8_t> Bytes(size_t n) override { return Interface->Bytes(n); }
  void FillBytes(std::span<uint8_t> buffer) override { Interface->FillBytes(buffer); }
  int64_t Intn(int64_t n) override { return Interface->Intn(n); }
  std::string String(int n) override { return Interface->String(n); }

  // 2 to 36 lower-case letters and digits, with up to length / 8 single
  // "-" or "_" between them; always passes the identifier check.
  std::string ID();
  std::string AppID() { return ID(); }
  std::string DevID() { return ID(); }
  bool Bool();
  // -1 to -117, more often near -1.
  int32_t RSSI();
  // One decimal, -1.9 to 5.4.
  float LSNR();
  float Freq();
  // SF12BW125 to SF7BW125 or SF7BW250, each equally likely.
  std::string Datr();
  // 4/5 to 4/8.
  std::string Codr();
  types::DevNonce DevNonce();
  types::AppNonce AppNonce();
  types::NetID NetID();
  types::DevAddr DevAddr();
  types::EUI64 EUI64();
  types::DevEUI DevEUI();
  types::AppEUI AppEUI();

  std::shared_ptr<random::Interface> Interface;

 private:
  std::string RandomChars(std::string_view alphabet, size_t n);
  template <class T>
  T Filled() {
    T value;
    FillBytes(value.Array());
    return value;
  }
};

// A generator over a new locked source seeded with the current time.
std::shared_ptr<VYNRandom> New();

// The process-wide generator, made on first use.
VYNRandom& Global();

}  // namespace vyn::random::testdata
