// The trace record on the wire: goldens, decoding particulars and errors
// with their exact texts, equality, text form, registration, and the
// differential check against protoc's class of the same trace.proto.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>

#include "api/trace/trace.h"
#include "codec/decode.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "trace/trace.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::trace {
namespace {

using prototest::Hex;

// Lets a record be filled inside an expression, so that the tables below can nest parents in
// place.
Trace Make(std::function<void(Trace&)> fill) {
  Trace t;
  fill(t);
  return t;
}

struct Golden {
  std::string name;
  Trace trace;
  std::string hex;
};

// The order matters: TextForm uses entry 1 and Getters entry 3, so new cases belong at the end.
// Each field starts with number * 8 + wire type: Parents is 11 * 8 + 2 = 0x5A. A time of -1 is
// written as a 64-bit varint, nine FF bytes and 01.
std::vector<Golden> Goldens() {
  return {
      {"empty", Trace(), ""},
      {"one event",
       Make([](Trace& t) {
         t.ID = "a";
         t.Time = 1;
         t.Event = "e";
         // A map entry is a nested message with the key as field 1 and the value as field 2: three
         // bytes each here, hence the length 06 after the tag 32.
         t.Metadata = {{"k", "v"}};
       }),
       "0A0161 1001 2A0165 3206 0A016B 120176"},
      {"empty value is written", Make([](Trace& t) { t.Metadata = {{"k", ""}}; }), "3205 0A016B 1200"},
      {"one parent",
       Make([](Trace& t) {
         t.Event = "x";
         t.Parents.push_back(Make([](Trace& p) { p.ID = "p"; }));
       }),
       "2A0178 5A03 0A0170"},
      {"negative time", Make([](Trace& t) { t.Time = -1; }), "10FFFFFFFFFFFFFFFFFF01"},
      {"service and empty parent",
       Make([](Trace& t) {
         t.ServiceID = "i";
         t.ServiceName = "n";
         // The first parent stays empty but is still written, as 5A00, so the number of parents
         // survives. The second holds 300, whose low seven bits are 0x2C: AC with the continuation
         // bit, then 02.
         t.Parents.resize(2);
         t.Parents[1].Time = 300;
       }),
       "1A0169 22016E 5A00 5A03 10AC02"},
      {"grandparent",
       Make([](Trace& t) {
         // Lengths add up from the inside: the ID takes 3 bytes, its wrapper 2 more, so the outer
         // length is 5.
         t.Parents.emplace_back().Parents.emplace_back().ID = "g";
       }),
       "5A05 5A03 0A0167"},
  };
}

TEST(Trace, Goldens) {
  for (const Golden& g : Goldens()) {
    SCOPED_TRACE(g.name);
    prototest::ExpectGolden(g.trace, g.hex);
  }
}

TEST(Trace, DecodesMetadataEntries) {
  struct Case {
    std::string hex;
    std::map<std::string, std::string> want;
  };
  // An absent key or value counts as empty text, and the entry is still added. In the fifth case
  // one entry carries key "a", value "x" and key "k"; the value stays and the last key is used.
  std::vector<Case> cases = {
      {"3203 120176", {{"", "v"}}},                        // no key
      {"3200", {{"", ""}}},                                // neither
      {"3203 0A016B", {{"k", ""}}},                        // no value
      {"3206 0A016B 120161 3206 0A016B 120162", {{"k", "b"}}},  // later entry wins
      {"3209 0A0161 120178 0A016B", {{"k", "x"}}},         // later key in one entry wins
      {"3205 1801 0A016B", {{"k", ""}}},                   // unknown field skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    Trace t;
    ASSERT_OK(t.Unmarshal(Hex(c.hex)));
    EXPECT_EQ(t.Metadata, c.want);
  }
}

TEST(Trace, DecodeErrors) {
  struct Case {
    std::string hex, text;
    // Set where callers may compare the error by identity; null where just the text is checked.
    const errors::Error* identity;
  };
  // In 5A0104 the bad byte sits inside a parent, and the text is the same as at top level. 3F has
  // field number 7, which the record lacks. The overflow case is a varint of eleven bytes, one
  // more than 64 bits can need. The length FFFFFFFF0F is 0xFFFFFFFF, or -1 as a signed 32-bit
  // number.
  std::vector<Case> cases = {
      {"0801", "proto: wrong wireType = 0 for field ID", nullptr},
      {"1200", "proto: wrong wireType = 2 for field Time", nullptr},
      {"1801", "proto: wrong wireType = 0 for field ServiceID", nullptr},
      {"2001", "proto: wrong wireType = 0 for field ServiceName", nullptr},
      {"2D00000000", "proto: wrong wireType = 5 for field Event", nullptr},
      {"3001", "proto: wrong wireType = 0 for field Metadata", nullptr},
      {"5801", "proto: wrong wireType = 0 for field Parents", nullptr},
      {"00", "proto: Trace: illegal tag 0 (wire type 0)", nullptr},
      {"07", "proto: Trace: illegal tag 0 (wire type 7)", nullptr},
      {"04", "proto: Trace: wiretype end group for non-group", nullptr},
      {"5A0104", "proto: Trace: wiretype end group for non-group", nullptr},
      {"3F", "proto: illegal wireType 7", nullptr},
      {"3203 0A056B", "unexpected EOF", &codec::ErrUnexpectedEOF()},
      {"0A0561", "unexpected EOF", &codec::ErrUnexpectedEOF()},
      {"8080808080808080808001", "proto: integer overflow", &ErrIntOverflowTrace()},
      {"0AFFFFFFFF0F", "proto: negative length found during unmarshaling", &ErrInvalidLengthTrace()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    Trace t;
    errors::Error err = t.Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
    if (c.identity) {
      EXPECT_TRUE(err == *c.identity);
    }
  }
  // 0C is an end-group tag for field 1 with no group open. The record's decoder answered end-group
  // tags with its own text above, so this error is provoked through Skip directly.
  int64_t n = 0;
  EXPECT_TRUE(codec::Skip(Hex("0C"), TraceFile(), &n) == ErrUnexpectedEndOfGroupTrace());
}

TEST(Trace, FailingDecodeKeepsWhatCameBefore) {
  Trace t;
  // Event "e", then a parent with ID "p", then a parent whose single byte 04 is an end-group tag.
  // Nothing is rolled back on failure, so a caller must not take the record for a complete one.
  ASSERT_TRUE(t.Unmarshal(Hex("2A0165 5A03 0A0170 5A0104")));
  EXPECT_EQ(t.Event, "e");
  ASSERT_EQ(t.Parents.size(), 2u);  // the failing parent stays in the list
  EXPECT_EQ(t.Parents[0].ID, "p");
}

TEST(Trace, HostileNestingFailsInsteadOfExhaustingTheStack) {
  std::vector<uint8_t> bytes;
  // Built from the innermost record outwards, because each length must be known before it can be
  // written in front.
  for (int i = 0; i < 5000; ++i) {
    // Each level wraps the rest: 5A, length, inner.
    std::vector<uint8_t> outer{0x5A};
    size_t n = bytes.size();
    // The length as a varint, low seven bits first, with the high bit set while more follow: 127
    // is 7F, 128 is 80 01. The do loop writes one byte even for length 0, which the first round
    // needs.
    do {
      outer.push_back(static_cast<uint8_t>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    outer.insert(outer.end(), bytes.begin(), bytes.end());
    bytes = std::move(outer);
  }
  Trace t;
  errors::Error err = t.Unmarshal(bytes);
  ASSERT_TRUE(err);
  EXPECT_TRUE(err == codec::ErrTooDeep());
}

TEST(Trace, Equality) {
  // Both maps have one entry with an empty value. A comparison that took a missing key for an
  // empty value would call them equal, so different keys are tried, in both directions.
  Trace a = Make([](Trace& t) { t.Metadata = {{"a", ""}}; });
  Trace b = Make([](Trace& t) { t.Metadata = {{"b", ""}}; });
  EXPECT_FALSE(a.Equal(b));
  EXPECT_FALSE(b.Equal(a));
  EXPECT_TRUE(Trace().Equal(Make([](Trace& t) { t.Metadata.clear(); })));
  Trace p1 = Make([](Trace& t) { t.Parents.resize(1); });
  Trace p2 = Make([](Trace& t) { t.Parents.resize(2); });
  EXPECT_FALSE(p1.Equal(p2));
  // Parents are held by value, so changing the copy's parent leaves p1 as it was.
  Trace deep = p1;
  deep.Parents[0].Event = "x";
  EXPECT_FALSE(p1.Equal(deep));
  EXPECT_TRUE(deep.Equal(Trace(deep)));
  EXPECT_TRUE(codec::Equal(nullptr, nullptr));
  EXPECT_FALSE(codec::Equal(&a, nullptr));
}

TEST(Trace, TextForm) {
  Trace t = Goldens()[1].trace;
  // Added after "k" but printed before it, because the map is ordered by key. Parents is
  // registered with pointer_elements, and its elements appear as []*Trace with a leading '&'.
  t.Metadata["b"] = "2";
  t.Parents.push_back(Make([](Trace& p) { p.ID = "p"; }));
  EXPECT_EQ(t.String(),
            "&Trace{ID:a,Time:1,ServiceID:,ServiceName:,Event:e,Metadata:map[string]string{b: 2,k: v,},"
            "Parents:[]*Trace{&Trace{ID:p,Time:0,ServiceID:,ServiceName:,Event:,Metadata:map[string]string{},"
            "Parents:[]*Trace{},},},}");
  EXPECT_EQ(codec::String(nullptr), "nil");
}

TEST(Trace, Getters) {
  Trace t = Goldens()[3].trace;
  EXPECT_EQ(t.GetEvent(), "x");
  ASSERT_EQ(t.GetParents().size(), 1u);
  EXPECT_EQ(t.GetParents()[0].GetID(), "p");
  EXPECT_TRUE(t.GetMetadata().empty());
  EXPECT_EQ(Trace().GetTime(), 0);
  t.Reset();
  EXPECT_TRUE(t.Equal(Trace()));
}

TEST(Trace, RegistrationAndDescriptor) {
  const codec::Registry& r = codec::Registry::Global();
  // Compared by address: Schema() and TraceFile() each return one static object, and the registry
  // must hand out that same object.
  EXPECT_EQ(r.FindMessage("trace.Trace"), &Trace::Schema());
  EXPECT_TRUE(r.HasMapEntry("trace.Trace.MetadataEntry"));
  // The registry finds the file by a longer path than the name inside its descriptor, which is
  // "trace/trace.proto" as checked below.
  EXPECT_EQ(r.FindFile("vynmesh/api/trace/trace.proto"), &TraceFile());

  auto [gz, index] = Trace().Descriptor();
  // The path to the message within its file: index 0, as passed to the Builder in Schema().
  EXPECT_EQ(index, std::vector<int>{0});
  ASSERT_GE(gz.size(), 2u);
  EXPECT_EQ(gz[0], 0x1F);  // gzip
  EXPECT_EQ(gz[1], 0x8B);
  google::protobuf::FileDescriptorProto file;
  std::vector<uint8_t> raw = TraceFile().RawDescriptor();
  ASSERT_TRUE(file.ParseFromArray(raw.data(), static_cast<int>(raw.size())));
  EXPECT_EQ(file.name(), "trace/trace.proto");
  EXPECT_EQ(file.package(), "trace");
  ASSERT_EQ(file.message_type_size(), 1);
  // Index 6 is the seventh field, Parents; its number is 11 because the numbers jump from 6 to 11.
  EXPECT_EQ(file.message_type(0).field(6).number(), 11);
}

TEST(Trace, AgreesWithProtoc) {
  ::trace::Trace theirs;
  for (const Golden& g : Goldens()) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(prototest::RoundTrip(g.trace, theirs), "");
  }
  // A fixed seed, so a failing record turns up again on the next run.
  std::mt19937_64 rng(20261221);
  for (int i = 0; i < 300; ++i) {
    Trace t;
    prototest::Randomize(t, rng);
    ASSERT_EQ(prototest::RoundTrip(t, theirs), "") << t.String();
  }
}

TEST(Trace, ReadsProtocMetadata) {
  ::trace::Trace theirs;
  (*theirs.mutable_metadata())["gateway"] = "eui-1";
  (*theirs.mutable_metadata())[""] = "";
  theirs.add_parents()->set_time(-5);
  // Protobuf does not promise an order for map entries on the wire, so the test compares the
  // decoded map and not the bytes.
  std::string bytes = theirs.SerializeAsString();
  Trace ours;
  ASSERT_OK(ours.Unmarshal({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  EXPECT_EQ(ours.Metadata, (std::map<std::string, std::string>{{"", ""}, {"gateway", "eui-1"}}));
  ASSERT_EQ(ours.Parents.size(), 1u);
  EXPECT_EQ(ours.Parents[0].Time, -5);
}

}  // namespace
}  // namespace vyn::trace
