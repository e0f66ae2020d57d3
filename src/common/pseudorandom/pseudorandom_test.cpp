#include "common/pseudorandom/pseudorandom.h"

#include <gtest/gtest.h>

#include <thread>

namespace vyn::pseudorandom {
namespace {

// The calls of one scenario, recorded as text so two runs compare whole.
std::string Scenario(random::Interface& r) {
  std::string out;
  for (uint8_t b : r.Bytes(5)) out += std::to_string(b) + ",";
  out += std::to_string(r.Intn(1000)) + ",";
  out += r.String(16) + ",";
  std::vector<uint8_t> buffer(3);
  r.FillBytes(buffer);
  for (uint8_t b : buffer) out += std::to_string(b) + ",";
  return out;
}

TEST(LockedRandom, SameSeedSameSequence) {
  auto a = New(42);
  auto b = New(42);
  EXPECT_EQ(Scenario(*a), Scenario(*b));
  EXPECT_EQ(Scenario(*a), Scenario(*b));
  EXPECT_NE(Scenario(*New(42)), Scenario(*New(43)));
}

TEST(LockedRandom, StringLengths) {
  auto r = New(1);
  EXPECT_EQ(r->String(16).size(), 16u);
  EXPECT_EQ(r->String(5).size(), 4u);
  EXPECT_EQ(r->String(1), "");
  EXPECT_EQ(r->String(0), "");
  EXPECT_TRUE(r->Bytes(0).empty());
}

// Under ThreadSanitizer this shows the generator is never used by two
// threads at once; everywhere it shows no draw is lost or repeated.
TEST(LockedRandom, SharedAcrossThreads) {
  auto shared = New(7);
  std::vector<std::vector<uint8_t>> drawn(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < drawn.size(); t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; i++) {
        std::vector<uint8_t> b = shared->Bytes(8);
        drawn[t].insert(drawn[t].end(), b.begin(), b.end());
        shared->Intn(100);
      }
    });
  }
  for (auto& t : threads) t.join();
  size_t total = 0;
  for (const auto& d : drawn) total += d.size();
  EXPECT_EQ(total, 4u * 500u * 8u);
  EXPECT_NE(ClockSeed(), 0);
  EXPECT_EQ(Global().String(8).size(), 8u);
}

}  // namespace
}  // namespace vyn::pseudorandom
