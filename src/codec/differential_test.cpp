// Every field kind against protoc's classes of the same schema: protoc reads
// our bytes to the same values and writes them back byte for byte, and our
// engine reads protoc's bytes to an equal record.
#include <gtest/gtest.h>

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
