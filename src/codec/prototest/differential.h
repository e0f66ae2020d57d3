// The independent check of the codec against protoc's classes of the same
// schema, for tests and benchmarks: compare one of our records with a protoc
// message field by field (through protobuf reflection, matching fields by
// number), fill records with random values, and run the whole round trip
// both ways.
//
//   std::mt19937_64 rng(seed);
//   api::SystemStats ours;  prototest::Randomize(ours, rng);
//   ::api::SystemStats theirs;
//   EXPECT_EQ(prototest::RoundTrip(ours, theirs), "");
#pragma once

#include <google/protobuf/message.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/message.h"

namespace vyn::prototest {

// The bytes of a hexadecimal text; blanks are ignored ("0A 00").
std::vector<uint8_t> Hex(std::string_view hex);
// Upper-case hexadecimal of the bytes.
std::string ToHex(const std::vector<uint8_t>& bytes);

// Empty when every field of `ours` has the same value in `theirs`, else a
// description of the first difference. Floats compare as numbers (both NaN
// also counts as the same); a nullable record or custom value must be
// present on both sides or on neither; a custom value equals protoc's bytes.
std::string Diff(const codec::Message& ours, const google::protobuf::Message& theirs);

// Fills every field of `m` with random values (no NaN, ASCII texts, some
// -0 floats, nested records up to a small depth).
void Randomize(codec::Message& m, std::mt19937_64& rng);

// Our bytes parse with protoc to the same values and re-serialise
// (deterministically) to the same bytes; protoc's bytes decode with our
// engine to a record Equal to `ours`. `theirs` is a scratch message of
// the matching protoc class. Empty on success, else what went wrong.
std::string RoundTrip(const codec::Message& ours, google::protobuf::Message& theirs);

// `RoundTrip` over `count` random records of our class `Ours` against
// protoc's `Theirs`, drawn from a generator seeded with `seed`. Empty on
// success, else the first failure followed by the record's text form.
template <class Ours, class Theirs>
std::string RandomRoundTrips(uint64_t seed, int count) {
  std::mt19937_64 rng(seed);
  for (int i = 0; i < count; ++i) {
    Ours ours;
    Randomize(ours, rng);
    Theirs theirs;
    std::string diff = RoundTrip(ours, theirs);
    if (!diff.empty()) return diff + " in " + ours.String();
  }
  return "";
}

}  // namespace vyn::prototest
