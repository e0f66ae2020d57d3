// Tests only (needs GoogleTest): the golden round trip of a record, the
// check every message test runs on its table of exact encodings.
//
//   prototest::ExpectGoldens({
//       {"empty Rates", prototest::Make<api::Rates>(), ""},
//       {"Heap 1", prototest::Make<api::ComponentStats>([](auto& c) { c.Memory.emplace().Heap = 1; }),
//        "1A025001"},
//   });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/message.h"
#include "codec/prototest/differential.h"
#include "utils/errors/gtest.h"

namespace vyn::prototest {

// One record and its exact encoding (hexadecimal, blanks ignored).
struct Golden {
  std::string name;
  std::function<std::unique_ptr<codec::Message>()> make;
  std::string hex;
};

// The maker of a record of type T filled by `fill`.
template <class T>
std::function<std::unique_ptr<codec::Message>()> Make(std::function<void(T&)> fill = [](T&) {}) {
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return m;
  };
}

// `m` encodes to exactly `hex`, its size is that length, and the bytes
// decode into a fresh record of its type that is Equal to it.
inline void ExpectGolden(const codec::Message& m, std::string_view hex) {
  const std::vector<uint8_t> bytes = Hex(hex);
  EXPECT_EQ(ToHex(m.Marshal()), ToHex(bytes));
  EXPECT_EQ(m.Size(), bytes.size());
  std::unique_ptr<codec::Message> back = m.Type().make();
  ASSERT_OK(back->Unmarshal(bytes));
  EXPECT_TRUE(back->Equal(m)) << back->String();
}

// ExpectGolden of each, named in failures.
inline void ExpectGoldens(const std::vector<Golden>& goldens) {
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    ExpectGolden(*g.make(), g.hex);
  }
}

}  // namespace vyn::prototest
