/*
 * Turns draws from the wrapped source into test values. The text and number values map one or more
 * Intn results onto a table or formula, while the binary identifiers are filled through FillBytes.
 * The order and number of draws are therefore part of the behaviour: a scripted source gives the
 * same values only while they stay the same.
 */
#include "utils/random/random.h"

#include <cmath>

#include "common/pseudorandom/pseudorandom.h"

namespace vyn::random::testdata {

const std::array<float, 18> freqs = {868.1f, 868.3f, 868.5f, 868.8f, 867.1f, 867.3f,
                                     867.5f, 867.7f, 867.9f, 903.9f, 904.1f, 904.3f,
                                     904.5f, 904.7f, 904.9f, 905.1f, 905.3f, 904.6f};

std::string VYNRandom::RandomChars(std::string_view alphabet, size_t n) {
  std::string out(n, ' ');
  for (char& c : out) c = alphabet[static_cast<size_t>(Intn(static_cast<int64_t>(alphabet.size())))];
  return out;
}

std::string VYNRandom::ID() {
  // Intn(35) gives 0 to 34, hence lengths 2 to 36.
  auto n = static_cast<size_t>(Intn(35) + 2);
  std::string id = RandomChars("abcdefghijklmnopqrstuvwxyz1234567890", n);
  auto is_separator = [&](size_t i) { return id[i] == '-' || id[i] == '_'; };
  // A separator goes only between two characters that are no separators,
  // so it never stands first, last or next to another one.
  for (size_t k = 0; k < n / 8; k++) {
    // b runs from 0 to n - 3, so the replaced place b + 1 is 1 to n - 2. The loop runs only from n
    // = 8 on, which keeps the bound positive.
    auto b = static_cast<size_t>(Intn(static_cast<int64_t>(n - 2)));
    if (is_separator(b) || is_separator(b + 2)) continue;
    id[b + 1] = Intn(2) == 0 ? '-' : '_';
  }
  return id;
}

bool VYNRandom::Bool() { return Intn(2) == 0; }

int32_t VYNRandom::RSSI() {
  // The cast cuts towards zero: draw 0 gives -1.6 and so -1, the largest draw about -117.3 and so
  // -117.
  return static_cast<int32_t>(-1.6 * std::exp(0.000000002 * static_cast<double>(Intn(2147483647))));
}

float VYNRandom::LSNR() {
  double draw = std::exp(0.000000002 * static_cast<double>(Intn(2147483647)));
  // floor rounds down, also below zero: the largest draw gives about -1.83, which becomes -1.9.
  return static_cast<float>(std::floor((5.5 - 0.1 * draw) * 10) / 10);
}

float VYNRandom::Freq() { return freqs[static_cast<size_t>(Intn(static_cast<int64_t>(freqs.size())))]; }

std::string VYNRandom::Datr() {
  // 0 to 5 count down from SF12 to SF7; 6 is the one rate with the wider band.
  int64_t k = Intn(7);
  if (k == 6) return "SF7BW250";
  return "SF" + std::to_string(12 - k) + "BW125";
}

std::string VYNRandom::Codr() { return "4/" + std::to_string(Intn(4) + 5); }

types::DevNonce VYNRandom::DevNonce() { return Filled<types::DevNonce>(); }
types::AppNonce VYNRandom::AppNonce() { return Filled<types::AppNonce>(); }
types::NetID VYNRandom::NetID() { return Filled<types::NetID>(); }
types::DevAddr VYNRandom::DevAddr() { return Filled<types::DevAddr>(); }
types::EUI64 VYNRandom::EUI64() { return Filled<types::EUI64>(); }
types::DevEUI VYNRandom::DevEUI() { return Filled<types::DevEUI>(); }
types::AppEUI VYNRandom::AppEUI() { return Filled<types::AppEUI>(); }

std::shared_ptr<VYNRandom> New() {
  return std::make_shared<VYNRandom>(pseudorandom::New(pseudorandom::ClockSeed()));
}

VYNRandom& Global() {
  // A local static is initialised once even when several threads make the first call.
  static const std::shared_ptr<VYNRandom> global = New();
  return *global;
}

}  // namespace vyn::random::testdata
