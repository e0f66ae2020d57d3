/*
 * Tests the byte, integer and string draws. A source with scripted bytes makes results exact and
 * lets reads be counted; tests over Global() and New() have unpredictable bytes and so check
 * lengths, alphabet, ranges and differences. A script that runs out stands for a source that
 * fails.
 */
#include "common/random/random.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "utils/base64/base64.h"

namespace vyn::random {
namespace {

// Hands out scripted bytes and counts the reads.
class ScriptedSource : public ByteSource {
 public:
  explicit ScriptedSource(std::deque<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int reads = 0;

  errors::Error Read(std::span<uint8_t> buffer) override {
    // Counted before any byte is served, so a read that fails halfway counts too.
    reads++;
    for (uint8_t& b : buffer) {
      if (bytes_.empty()) return errors::New("script exhausted");
      b = bytes_.front();
      bytes_.pop_front();
    }
    return {};
  }

 private:
  std::deque<uint8_t> bytes_;
};

TEST(CryptoRandom, StringLengths) {
  struct Case {
    int n;
    size_t want;
  };
  for (Case c : {Case{16, 16}, Case{5, 4}, Case{1, 0}, Case{0, 0}, Case{-3, 0}, Case{2, 2},
                 Case{3, 3}, Case{4, 4}, Case{36, 36}}) {
    std::string s = Global().String(c.n);
    EXPECT_EQ(s.size(), c.want) << c.n;
    EXPECT_EQ(s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << s;
  }
}

TEST(CryptoRandom, StringIsURLSafeBase64OfTheBytes) {
  auto source = std::make_shared<ScriptedSource>(std::deque<uint8_t>{0xFB, 0xFF, 0xBF});
  VYNRandom r(source);
  // In groups of six bits the three bytes are 62, 63, 62, 63, which the URL-safe alphabet writes
  // as - and _ in turn.
  EXPECT_EQ(r.String(4), "-_-_");
  // Two bytes give 62, 63 and the last four bits filled up with zeros to 60, the digit 8, with no
  // padding character after it.
  EXPECT_EQ(base64::Encode(std::vector<uint8_t>{0xFB, 0xFF}, base64::kRawURL), "-_8");
}

TEST(CryptoRandom, EmptyDrawsReadNothing) {
  auto source = std::make_shared<ScriptedSource>(std::deque<uint8_t>{});
  VYNRandom r(source);
  EXPECT_TRUE(r.Bytes(0).empty());
  r.FillBytes({});
  EXPECT_EQ(r.Intn(1), 0);
  EXPECT_EQ(source->reads, 0);
}

TEST(CryptoRandom, IntnMasksAndRejects) {
  // n = 10: four bits a draw; 0xFF masks to 15 and 0x1A to 10, both rejected.
  auto source = std::make_shared<ScriptedSource>(std::deque<uint8_t>{0xFF, 0x1A, 0x07});
  VYNRandom r(source);
  EXPECT_EQ(r.Intn(10), 7);
  // Each rejected value costs a whole new read: two rejections and one hit.
  EXPECT_EQ(source->reads, 3);

  // n = 2^31 - 1 draws four bytes, the top one masked to seven bits.
  source = std::make_shared<ScriptedSource>(std::deque<uint8_t>{0xFF, 0x00, 0x00, 0x01});
  VYNRandom wide(source);
  // The first byte is the most significant: 0xFF masks to 0x7F, and 0x7F000001 is below the
  // largest allowed value 0x7FFFFFFE, so the first draw is taken.
  EXPECT_EQ(wide.Intn(2147483647), 0x7F000001);
}

TEST(CryptoRandom, IntnStaysInRange) {
  std::set<int64_t> seen;
  for (int i = 0; i < 2000; i++) {
    int64_t v = Global().Intn(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  // The chance that one value is missed in 2000 draws is (6/7)^2000, far below 10^-100, so this
  // does not fail by bad luck.
  EXPECT_EQ(seen.size(), 7u);
}

TEST(CryptoRandom, BytesDiffer) {
  EXPECT_NE(Global().Bytes(16), Global().Bytes(16));
  EXPECT_NE(New()->Bytes(16), New()->Bytes(16));
}

TEST(CryptoRandom, FailingSourceEndsTheProcess) {
  auto source = std::make_shared<ScriptedSource>(std::deque<uint8_t>{});
  VYNRandom r(source);
  // The draw runs in the death test's child process, so its exit leaves the test program running;
  // the text is matched against the child's stderr.
  EXPECT_EXIT(r.Bytes(4), ::testing::ExitedWithCode(1), "random.Bytes: script exhausted");
}

}  // namespace
}  // namespace vyn::random
