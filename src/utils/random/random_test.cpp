/*
 * Replaces the random source with a scripted one, so that each generator method can be checked
 * against exact draws. A test queues the Intn answers in the order the method asks for them, then
 * compares the result and in places the bounds that were asked. The binary identifiers are checked
 * through a byte counter instead. A last test runs the real clock-seeded generator and checks the
 * properties of its IDs.
 */
#include "utils/random/random.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace vyn::random::testdata {
namespace {

// Answers Intn from a script and fills bytes with a counter.
class Scripted : public random::Interface {
 public:
  // Answers are taken from the front; an empty queue answers 0.
  std::deque<int64_t> ints;
  // The bound of each Intn call, in call order.
  std::vector<int64_t> asked;
  uint8_t next_byte = 1;

  std::vector<uint8_t> Bytes(size_t n) override {
    std::vector<uint8_t> out(n);
    FillBytes(out);
    return out;
  }
  void FillBytes(std::span<uint8_t> buffer) override {
    for (uint8_t& b : buffer) b = next_byte++;
  }
  // The answer is not checked against n, so a script has to stay below the bound itself.
  int64_t Intn(int64_t n) override {
    asked.push_back(n);
    if (ints.empty()) return 0;
    int64_t v = ints.front();
    ints.pop_front();
    return v;
  }
  std::string String(int n) override { return std::string(static_cast<size_t>(n), 's'); }
};

struct ScriptedTestData : ::testing::Test {
  // Declared before r, which is built from it.
  std::shared_ptr<Scripted> script = std::make_shared<Scripted>();
  VYNRandom r{script};
};

TEST_F(ScriptedTestData, DataRatesAndCodingRates) {
  const std::vector<std::string> rates = {"SF12BW125", "SF11BW125", "SF10BW125", "SF9BW125",
                                          "SF8BW125",  "SF7BW125",  "SF7BW250"};
  for (size_t k = 0; k < rates.size(); k++) {
    script->ints = {static_cast<int64_t>(k)};
    EXPECT_EQ(r.Datr(), rates[k]);
  }
  for (int64_t k = 0; k < 4; k++) {
    script->ints = {k};
    EXPECT_EQ(r.Codr(), "4/" + std::to_string(k + 5));
  }
  // Shows that each call makes exactly one draw: seven with bound 7, then four with bound 4.
  EXPECT_EQ(script->asked, (std::vector<int64_t>{7, 7, 7, 7, 7, 7, 7, 4, 4, 4, 4}));
}

TEST_F(ScriptedTestData, SignalFigures) {
  struct Case {
    int64_t draw;
    int32_t rssi;
    float lsnr;
  };
  // For draw 1000000000 the exponential is e^2, about 7.389: -1.6 times that is -11.8, cut to -11,
  // and 5.5 - 0.7389 = 4.761, floored to 4.7.
  for (Case c : {Case{0, -1, 5.4f}, Case{1, -1, 5.3f}, Case{2147483646, -117, -1.9f},
                 Case{1000000000, -11, 4.7f}}) {
    // One copy of the draw for each of the two methods.
    script->ints = {c.draw, c.draw};
    EXPECT_EQ(r.RSSI(), c.rssi) << c.draw;
    EXPECT_EQ(r.LSNR(), c.lsnr) << c.draw;
  }
  EXPECT_EQ(script->asked.front(), 2147483647);
}

TEST_F(ScriptedTestData, FrequenciesAndBools) {
  script->ints = {0, 17, 0, 1};
  EXPECT_EQ(r.Freq(), 868.1f);
  EXPECT_EQ(r.Freq(), 904.6f);
  EXPECT_TRUE(r.Bool());
  EXPECT_FALSE(r.Bool());
  EXPECT_EQ(freqs.size(), 18u);
}

TEST_F(ScriptedTestData, IdentifiersFilledFromBytes) {
  // The counter runs on from call to call, so these lines depend on their order: 2 bytes, then 3,
  // 3, 4 and three times 8, ending at 0x24 = 36.
  EXPECT_EQ(r.DevNonce().String(), "0102");
  EXPECT_EQ(r.AppNonce().String(), "030405");
  EXPECT_EQ(r.NetID().String(), "060708");
  EXPECT_EQ(r.DevAddr().String(), "090A0B0C");
  EXPECT_EQ(r.EUI64().String(), "0D0E0F1011121314");
  EXPECT_EQ(r.DevEUI().String(), "15161718191A1B1C");
  EXPECT_EQ(r.AppEUI().String(), "1D1E1F2021222324");
}

TEST_F(ScriptedTestData, IDPlacesSeparatorsBetweenCharacters) {
  // Length 8 (draw 6 + 2), characters a..h, one separator attempt at b = 2.
  script->ints = {6, 0, 1, 2, 3, 4, 5, 6, 7, 2, 1};
  // b = 2 replaces the character at index 3, the "d"; the last draw, 1, picks "_".
  EXPECT_EQ(r.ID(), "abc_efgh");
  // Length 16: two attempts; the second lands next to the first and is skipped.
  script->ints = {14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 4, 0, 3};
  // The first attempt, b = 4, puts "-" at index 5. The second, b = 3, finds it at b + 2 and skips
  // without drawing a separator, so the script ends there.
  EXPECT_EQ(r.ID(), "abcde-ghijklmnop");
}

// The ID pattern, checked by hand here; the api tests check generated IDs
// against the identifier check itself.
bool LooksValid(const std::string& id) {
  size_t letters = 0;
  for (size_t i = 0; i < id.size(); i++) {
    bool sep = id[i] == '-' || id[i] == '_';
    if (sep && (i == 0 || i + 1 == id.size() || id[i - 1] == '-' || id[i - 1] == '_')) return false;
    letters += !sep;
  }
  return letters >= 2 && letters <= 36;
}

TEST(TestData, GeneratedIDsAreValid) {
  std::map<size_t, int> lengths;
  for (int i = 0; i < 3000; i++) {
    std::string id = Global().ID();
    ASSERT_TRUE(LooksValid(id)) << id;
    ASSERT_GE(id.size(), 2u);
    ASSERT_LE(id.size(), 36u);
    // Below length 8 the number of attempts, length / 8, is zero.
    if (id.size() < 8) {
      ASSERT_EQ(id.find_first_of("-_"), std::string::npos) << id;
    }
    lengths[id.size()]++;
  }
  // All 35 lengths from 2 to 36 turn up; with 3000 draws, missing one is practically impossible.
  EXPECT_EQ(lengths.size(), 35u);
  EXPECT_EQ(Global().String(16).size(), 16u);
  EXPECT_EQ(New()->AppID().empty(), false);
}

}  // namespace
}  // namespace vyn::random::testdata
