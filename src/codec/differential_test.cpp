// Every field kind against protoc's classes of the same schema: protoc reads
// our bytes to the same values and writes them back byte for byte, and our
// engine reads protoc's bytes to an equal record.
#include <gtest/gtest.h>

#include "codec/decode.h"
#include "codec/prototest/differential.h"
#include "codec/sample/sample_records.h"
#include "options.pb.h"
#include "sample.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::sample {

using namespace codec;
namespace {

TEST(Differential, RandomSamples) {
  std::mt19937_64 rng(7);
  vyntest::Sample theirs;
  for (int i = 0; i < 400; ++i) {
    Sample ours;
    prototest::Randomize(ours, rng);
    ASSERT_EQ(prototest::RoundTrip(ours, theirs), "") << ours.String();
  }
}

// Our record always holds a device EUI; protoc's holds none where the bytes
// carried none. Gives protoc's the zero EUI there, so that the two compare.
void ZeroEUIWhereAbsent(vyntest::Sample& theirs) {
  if (theirs.dev_eui().empty()) theirs.set_dev_eui(std::string(8, '\0'));
}

TEST(Differential, EveryWayOfEncodingWritesTheSameBytes) {
  // Marshal writes once into the thread's scratch area; an exactly sized
  // buffer makes the writer meet the buffer's start, where every field goes
  // through the checked writer.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) {
    Sample ours;
    prototest::Randomize(ours, rng);
    std::vector<uint8_t> bytes = ours.Marshal();
    ASSERT_EQ(ours.Size(), bytes.size());
    std::vector<uint8_t> exact(bytes.size(), 0xEE);
    Result<size_t> n = ours.MarshalToSizedBuffer(exact);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, bytes.size());
    EXPECT_EQ(exact, bytes);
    std::vector<uint8_t> roomy(bytes.size() + 7, 0xEE);
    n = ours.MarshalTo(roomy);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(std::vector<uint8_t>(roomy.begin(), roomy.begin() + static_cast<long>(*n)), bytes);
  }
}

TEST(Differential, ConcatenatedEncodingsMergeAsInProtoc) {
  // Scalars take the last value, nested records merge at every depth, lists
  // append, map keys are replaced. A oneof record member is the one rule
  // apart: protoc merges a second one into the first, we replace it, so the
  // second record never repeats that member.
  std::mt19937_64 rng(13);
  for (int i = 0; i < 200; ++i) {
    Sample first, second;
    prototest::Randomize(first, rng);
    prototest::Randomize(second, rng);
    if (std::holds_alternative<Sample_Node>(first.Choice) && std::holds_alternative<Sample_Node>(second.Choice))
      second.Choice = Sample_Text{"x"};
    std::vector<uint8_t> bytes = first.Marshal();
    std::vector<uint8_t> more = second.Marshal();
    bytes.insert(bytes.end(), more.begin(), more.end());
    Sample ours;
    ASSERT_OK(ours.Unmarshal(bytes));
    vyntest::Sample theirs;
    ASSERT_TRUE(theirs.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_EQ(prototest::Diff(ours, theirs), "") << first.String() << " then " << second.String();
  }
}

// The encodings of 40 random records of at most 300 bytes each: every cut
// (and change) of each is tried, so the records are kept small.
std::vector<std::vector<uint8_t>> SmallEncodings(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::vector<uint8_t>> encodings;
  while (encodings.size() < 40) {
    Sample whole;
    prototest::Randomize(whole, rng);
    std::vector<uint8_t> bytes = whole.Marshal();
    if (bytes.size() <= 300) encodings.push_back(std::move(bytes));
  }
  return encodings;
}

TEST(Differential, EveryCutOfAnEncodingFailsOrReadsAsInProtoc) {
  // A cut inside a key, a value, a length or a nested record is the end of
  // input; a cut between two fields decodes the fields before it.
  for (const std::vector<uint8_t>& bytes : SmallEncodings(17)) {
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << prototest::ToHex(bytes));
      std::span<const uint8_t> prefix(bytes.data(), cut);
      Sample ours;
      errors::Error err = ours.Unmarshal(prefix);
      vyntest::Sample theirs;
      bool parsed = theirs.ParseFromArray(prefix.data(), static_cast<int>(prefix.size()));
      ASSERT_EQ(!err, parsed) << err.Text();
      if (err) {
        ASSERT_EQ(err, codec::ErrUnexpectedEOF());
        continue;
      }
      ZeroEUIWhereAbsent(theirs);
      ASSERT_EQ(prototest::Diff(ours, theirs), "");
    }
  }
}

TEST(Differential, CheckingFailsWhereDecodingFailsWithItsError) {
  // The walk that builds nothing gives, for every cut of an encoding and
  // for every byte of it changed, the very error that decoding gives (the
  // schema files' own values by identity), or none where decoding has none.
  for (const std::vector<uint8_t>& bytes : SmallEncodings(19)) {
    std::vector<std::vector<uint8_t>> variants = {bytes};
    for (size_t cut = 0; cut < bytes.size(); ++cut) variants.emplace_back(bytes.begin(), bytes.begin() + cut);
    for (size_t at = 0; at < bytes.size(); ++at) {
      for (uint8_t change : {uint8_t{0x01}, uint8_t{0x07}, uint8_t{0x80}, uint8_t{0xFF}}) {
        variants.push_back(bytes);
        variants.back()[at] ^= change;
      }
    }
    for (const std::vector<uint8_t>& v : variants) {
      SCOPED_TRACE(prototest::ToHex(v));
      Sample ours;
      const errors::Error decoded = ours.Unmarshal(v);
      const errors::Error checked = codec::Check(Sample::Schema(), v);
      ASSERT_EQ(checked.Text(), decoded.Text());
      for (const errors::Error* shared :
           {&codec::ErrUnexpectedEOF(), &SampleFile().ErrIntOverflow(), &SampleFile().ErrInvalidLength(),
            &SampleFile().ErrUnexpectedEndOfGroup(), &LeafFile().ErrIntOverflow(), &LeafFile().ErrInvalidLength()}) {
        ASSERT_EQ(checked == *shared, decoded == *shared);
      }
    }
  }
}

TEST(Differential, CheckingHandsOverEachElementOfTheList) {
  // Each element of the top record's list, as the bytes it was written in,
  // in order: each decodes on its own to the element decoding gives.
  std::mt19937_64 rng(23);
  for (int i = 0; i < 100; ++i) {
    Sample whole;
    prototest::Randomize(whole, rng);
    const std::vector<uint8_t> bytes = whole.Marshal();
    Sample decoded;
    ASSERT_OK(decoded.Unmarshal(bytes));
    std::vector<Leaf> elements;
    ASSERT_OK(codec::CheckEach(Sample::Schema(), bytes, 16, [&](std::span<const uint8_t> encoded) -> errors::Error {
      elements.emplace_back();
      return elements.back().Unmarshal(encoded);
    }));
    ASSERT_EQ(elements.size(), decoded.Leaves.size());
    for (size_t k = 0; k < elements.size(); ++k) EXPECT_TRUE(elements[k].Equal(decoded.Leaves[k])) << k;
  }
  // The first error of the receiver ends the check with it.
  Sample two;
  two.Leaves.resize(2);
  const errors::Error stop = errors::New("enough");
  int taken = 0;
  EXPECT_TRUE(codec::CheckEach(Sample::Schema(), two.Marshal(), 16, [&](std::span<const uint8_t>) {
                ++taken;
                return stop;
              }) == stop);
  EXPECT_EQ(taken, 1);
}

TEST(Differential, DeepAndEmptyNestedRecords) {
  // A chain of children 60 deep, with empty records held by value, present
  // but empty nullable records and empty list elements along the way.
  Sample root;
  Sample* at = &root;
  for (int depth = 0; depth < 60; ++depth) {
    at->Children.resize(depth % 3 == 0 ? 2 : 1);
    if (depth % 2 == 0) at->Opt.emplace();
    if (depth % 5 == 0) at->Leaves.resize(2);
    if (depth % 7 == 0) at->Fixed.S = "level " + std::to_string(depth);
    if (depth % 4 == 0) at->Choice = Sample_Node{Leaf()};
    at = &at->Children.back();
  }
  at->Meta = {{"", ""}, {"deep", "end"}};
  at->Freq = {0, 1, 300, 1u << 31};
  vyntest::Sample theirs;
  EXPECT_EQ(prototest::RoundTrip(root, theirs), "");
  EXPECT_EQ(root.Size(), root.Marshal().size());
}

TEST(Differential, RecordsLargerThanTheScratchArea) {
  // Past the thread's first scratch area, which then grows; past the largest
  // area a thread keeps, which sizes the record first. Small records after
  // each still encode right.
  for (size_t size : {size_t{100}, size_t{6000}, size_t{70000}, size_t{3} << 20, size_t{10}}) {
    SCOPED_TRACE(size);
    Sample ours;
    ours.S = std::string(size, 's');
    ours.Raw.assign(size / 2, 0xA5);
    ours.Leaves.resize(3);
    ours.Leaves[1].S = std::string(size / 3, 'l');
    ours.I32 = -5;
    vyntest::Sample theirs;
    EXPECT_EQ(prototest::RoundTrip(ours, theirs), "");
    EXPECT_EQ(ours.Size(), ours.Marshal().size());
  }
}

TEST(Differential, ProtocWritesWhatWeOnlyRead) {
  // protoc leaves out an empty by-value record and writes -0; both decode
  // to records equal to what protoc holds.
  vyntest::Sample theirs;
  theirs.set_f(-0.0f);
  theirs.set_dev_eui(std::string(8, '\x01'));
  theirs.mutable_meta()->insert({"a", ""});
  std::string bytes = theirs.SerializeAsString();
  Sample ours;
  ASSERT_OK(ours.Unmarshal({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  EXPECT_EQ(prototest::Diff(ours, theirs), "");
  EXPECT_EQ(ours.DevEUI.String(), "0101010101010101");
}

TEST(Differential, IdentifierLengthsAreChecked) {
  // protoc takes any bytes; our custom-typed fields refuse a wrong width.
  vyntest::Sample theirs;
  theirs.set_dev_eui("short");
  std::string bytes = theirs.SerializeAsString();
  Sample ours;
  errors::Error err = ours.Unmarshal({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "vyn/core: Invalid length for EUI64");
}

TEST(Differential, SchemaOptionsReachTheDescriptors) {
  const google::protobuf::FieldDescriptor* eui = vyntest::Sample::descriptor()->FindFieldByName("dev_eui");
  ASSERT_NE(eui, nullptr);
  EXPECT_EQ(eui->options().GetExtension(options::customtype), "DevEUI");
  EXPECT_FALSE(eui->options().GetExtension(options::nullable));
  EXPECT_FALSE(vyntest::Sample::descriptor()->FindFieldByName("opt")->options().HasExtension(options::nullable));
}

}  // namespace
}  // namespace vyn::sample
