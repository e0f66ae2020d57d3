// The engine's rules on a message with every field kind: what is written
// and how, every decode error with its exact text or identity, the merge
// rules, equality, reset and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/decode.h"
#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "codec/sample/sample_records.h"
#include "codec/wire.h"
#include "sample.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::sample {

using namespace codec;
namespace {

using prototest::Hex;

using prototest::ToHex;

// The two fields a Sample always writes: Fixed (10, by value) and DevEUI
// (12, a custom type by value).
constexpr std::string_view kAlways = "5200" "62080000000000000000";

// Each bit length is tried with the largest value that fits and the smallest that needs one bit
// more, so the steps at multiples of 7 bits are crossed on both sides: 127 takes one byte, 128
// takes two.
TEST(Wire, VarintSizeAtEveryBitLength) {
  // The size follows from the highest bit; the writer puts down as many.
  for (int bits = 0; bits <= 64; ++bits) {
    // Shifting a 64-bit value by 64 is undefined, so the last round uses all ones, with zero as
    // its second value.
    for (uint64_t v : {bits == 64 ? ~0ull : (1ull << bits) - 1, bits < 64 ? 1ull << bits : 0ull}) {
      SCOPED_TRACE(v);
      // Ten bytes hold any 64-bit value, at 7 bits a byte.
      std::vector<uint8_t> buffer(10);
      Writer w(buffer);
      w.Varint(v);
      // The Writer fills the buffer from its end towards its front, so what it wrote lies between
      // its position and the end.
      size_t written = static_cast<size_t>(buffer.data() + buffer.size() - w.position());
      // Counted apart from the engine, by plain shifting. It starts at one because zero still
      // takes a byte; 300 >> 7 is 2 and 2 >> 7 is 0, so 300 has two groups.
      size_t groups = 1;
      for (uint64_t rest = v >> 7; rest != 0; rest >>= 7) ++groups;
      EXPECT_EQ(VarintSize(v), groups);
      EXPECT_EQ(written, groups);
    }
  }
}

// A Leaf with zero fields encodes to nothing, while an empty Sample still gives its two by-value
// fields. A null message has size 0 and prints as "nil".
TEST(Encode, EmptyRecords) {
  EXPECT_EQ(Leaf().Size(), 0u);
  EXPECT_TRUE(Leaf().Marshal().empty());
  EXPECT_EQ(ToHex(Sample().Marshal()), kAlways);
  EXPECT_EQ(Size(static_cast<const Message*>(nullptr)), 0u);
  EXPECT_EQ(String(nullptr), "nil");
}

TEST(Encode, FieldForms) {
  struct Case {
    std::string name;
    std::function<void(Sample&)> fill;
    std::string before, after;  // hex in front of / behind the always-written fields
  };
  // Fields are written in the order of their numbers, so a case's bytes come before the fixed part
  // when its number is below 10 and after it when above 12. Opt is number 11 and falls between the
  // two; its case therefore spells out Fixed's 5200 itself, and the check below drops those four
  // digits from kAlways.
  std::vector<Case> cases = {
      {"float NaN", [](Sample& s) { s.F = std::numeric_limits<float>::quiet_NaN(); }, "0D0000C07F", ""},
      {"float -0 is left out", [](Sample& s) { s.F = -0.0f; }, "", ""},
      {"float 52.5", [](Sample& s) { s.F = 52.5f; }, "0D00005242", ""},
      {"int32 -1 takes ten bytes", [](Sample& s) { s.I32 = -1; }, "10FFFFFFFFFFFFFFFFFF01", ""},
      {"enum -1", [](Sample& s) { s.C = static_cast<Color>(-1); }, "38FFFFFFFFFFFFFFFFFF01", ""},
      {"bool", [](Sample& s) { s.B = true; }, "3001", ""},
      {"uint64 max", [](Sample& s) { s.U64 = ~0ull; }, "28FFFFFFFFFFFFFFFFFF01", ""},
      {"string", [](Sample& s) { s.S = "hi"; }, "42026869", ""},
      {"nullable set but empty", [](Sample& s) { s.Opt.emplace(); }, "52005A00", "-"},
      {"optional custom", [](Sample& s) { s.DevAddr = types::DevAddr({0x26, 0, 0x1A, 0xDA}); }, "",
       "6A0426001ADA"},
      {"packed with zero", [](Sample& s) { s.Freq = {0, 300}; }, "", "720300AC02"},
      {"repeated strings keep empty ones", [](Sample& s) { s.Names = {"", "a"}; }, "", "7A007A0161"},
      {"repeated records keep empty ones", [](Sample& s) { s.Leaves.resize(2); }, "", "82010082010 0"},
      {"map entry with empty key and value", [](Sample& s) { s.Meta[""] = ""; }, "", "8A01040A001200"},
      {"map entry k", [](Sample& s) { s.Meta["k"] = ""; }, "", "8A01050A016B1200"},
      {"oneof empty text is written", [](Sample& s) { s.Choice = Sample_Text{}; }, "", "920100"},
      {"oneof member without record writes nothing", [](Sample& s) { s.Choice = Sample_Node{}; }, "", ""},
      {"oneof empty record", [](Sample& s) { s.Choice = Sample_Node{Leaf()}; }, "", "9A0100"},
      {"repeated custom", [](Sample& s) { s.Keys.resize(1); }, "", "AA0110" + std::string(32, '0')},
      {"packed negative", [](Sample& s) { s.Deltas = {-1}; }, "", "B2010AFFFFFFFFFFFFFFFFFF01"},
      {"packed floats", [](Sample& s) { s.Levels = {1.0f}; }, "", "C201040000803F"},
      {"two-byte key", [](Sample& s) { s.Far = 1; }, "", "E01201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample s;
    c.fill(s);
    std::vector<uint8_t> b = s.Marshal();
    // "-" after: the case gives the whole encoding in front.
    std::string want = c.after == "-" ? c.before + std::string(kAlways).substr(4) : c.before + std::string(kAlways) + c.after;
    // Some expected strings contain spaces, which ToHex does not produce.
    want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
    EXPECT_EQ(ToHex(b), want);
    EXPECT_EQ(s.Size(), b.size());
    // The buffer is exactly as long as the encoding, so the count returned must be its whole size.
    Result<size_t> n = s.MarshalToSizedBuffer(b);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, b.size());
    // protoc agrees, but for the two rules where a record does not come
    // back equal: NaN equals nothing, and a member without its record is
    // written as an unset oneof.
    if (c.name != "float NaN" && c.name != "oneof member without record writes nothing") {
      vyntest::Sample theirs;
      EXPECT_EQ(prototest::RoundTrip(s, theirs), "");
    }
  }
}

// The record needs 19 bytes: 7 for the key, length and text of S, and 12 for the two fields always
// written. Both calls must refuse a buffer of three.
TEST(Encode, TooSmallBufferIsAnErrorNotAnOverrun) {
  Sample s;
  s.S = "hello";
  std::vector<uint8_t> small(3, 0xEE);
  EXPECT_FALSE(s.MarshalToSizedBuffer(small).ok());
  EXPECT_FALSE(s.MarshalTo(small).ok());
  std::vector<uint8_t> big(64);
  Result<size_t> n = s.MarshalTo(big);
  ASSERT_TRUE(n.ok());
  // MarshalTo puts the encoding at the front of a larger buffer and returns its length; the rest
  // of the buffer is not part of the result.
  EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + *n), s.Marshal());
}

TEST(Decode, Errors) {
  struct Case {
    std::string input;
    std::string text;
    // When set, the very error value that must come back; when null, just the text is compared.
    // Two errors with the same text need not be equal.
    const errors::Error* identity;
  };
  const SchemaFile& f = SampleFile();
  // Near neighbours here differ on purpose. One byte with its continuation bit set and nothing
  // behind it is an early end, but ten such bytes are an overflow. A length of 5 with two bytes
  // left is an early end too, but a length of 4294967295 is reported as negative, being -1 in 32
  // bits.
  std::vector<Case> cases = {
      {"0C", "proto: Sample: wiretype end group for non-group", nullptr},
      {"00", "proto: Sample: illegal tag 0 (wire type 0)", nullptr},
      {"07", "proto: Sample: illegal tag 0 (wire type 7)", nullptr},
      {"0A00", "proto: wrong wireType = 2 for field F", nullptr},
      {"4001", "proto: wrong wireType = 0 for field S", nullptr},
      {"5001", "proto: wrong wireType = 0 for field Fixed", nullptr},
      {"9001", "proto: wrong wireType = 0 for field Text", nullptr},
      {"0D0000", "unexpected EOF", &ErrUnexpectedEOF()},
      // A fixed-width field one byte short.
      {"0D000000", "unexpected EOF", &ErrUnexpectedEOF()},
      {"857D000000", "unexpected EOF", &ErrUnexpectedEOF()},
      {"10", "unexpected EOF", &ErrUnexpectedEOF()},
      {"80", "unexpected EOF", &ErrUnexpectedEOF()},
      {"80808080808080808080", "proto: integer overflow", &f.ErrIntOverflow()},
      {"8080808080808080808001", "proto: integer overflow", &f.ErrIntOverflow()},
      {"4AFFFFFFFF0F", "proto: negative length found during unmarshaling", &f.ErrInvalidLength()},
      {"4A050102", "unexpected EOF", &ErrUnexpectedEOF()},
      {"CE01", "proto: illegal wireType 6", nullptr},
      {"CF01", "proto: illegal wireType 7", nullptr},
      {"0F", "proto: wrong wireType = 7 for field F", nullptr},
      {"DB010801", "unexpected EOF", &ErrUnexpectedEOF()},
      {"C8", "unexpected EOF", &ErrUnexpectedEOF()},
      {"D201FFFFFFFF0F", "proto: negative length found during unmarshaling", &f.ErrInvalidLength()},
      {"D20105", "unexpected EOF", &ErrUnexpectedEOF()},
      {"8A01010C", "unexpected EOF", &ErrUnexpectedEOF()},
      {"8A01011C", "proto: unexpected end of group", &f.ErrUnexpectedEndOfGroup()},
      {"8A01020A05414141", "unexpected EOF", &ErrUnexpectedEOF()},
      {"8A01021A05", "unexpected EOF", &ErrUnexpectedEOF()},
      {"7201AC02", "unexpected EOF", &ErrUnexpectedEOF()},
      // A packed run of fixed32 values that ends inside its last value.
      {"C20103000080", "unexpected EOF", &ErrUnexpectedEOF()},
      {"620700000000000000", "vyn/core: Invalid length for EUI64", nullptr},
      {"6A03000000", "vyn/core: Invalid length for DevAddr", nullptr},
      {"AA0101FF", "vyn/core: Invalid length for AES128Key", nullptr},
      {"5203080A", "unexpected EOF", &ErrUnexpectedEOF()},
      {"5201 00", "proto: Leaf: illegal tag 0 (wire type 0)", nullptr},
      {"5A010C", "proto: Leaf: wiretype end group for non-group", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Sample s;
    errors::Error err = s.Unmarshal(Hex(c.input));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
    if (c.identity) {
      EXPECT_TRUE(err == *c.identity);
    }
  }
}

TEST(Decode, ErrorValuesBelongToTheirFile) {
  Sample s;
  // The nested Leaf's overflow comes from the Leaf file's own value.
  errors::Error err = s.Unmarshal(Hex("5A0A80808080808080808080"));
  EXPECT_TRUE(err == LeafFile().ErrIntOverflow());
  EXPECT_FALSE(err == SampleFile().ErrIntOverflow());
}

// A failed Unmarshal does not leave the record as it was. Seven bytes for an EUI wipe the old
// DevEUI, and one byte for an address turns the absent DevAddr into a present, zero one.
TEST(Decode, WrongLengthLeavesCustomFieldPresentAndZero) {
  Sample s;
  s.DevEUI = types::DevEUI({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(s.Unmarshal(Hex("620701020304050607")));
  EXPECT_TRUE(s.DevEUI.IsEmpty());
  EXPECT_TRUE(s.Unmarshal(Hex("6A0101")));
  ASSERT_TRUE(s.DevAddr.has_value());
  EXPECT_TRUE(s.DevAddr->IsEmpty());
}

TEST(Decode, SkipsUnknownFields) {
  for (std::string_view unknown : {"F80701", "DB010801DC01", "DB01DB01DC01DC01", "FD0701020304", "F9070102030405060708",
                                   "FA0702AAAA"}) {
    SCOPED_TRACE(unknown);
    Sample s;
    // The known field I32 = 1 follows the unknown one, so skipping a byte too many or too few
    // would spoil it. The encoding afterwards shows that unknown fields are dropped, not carried
    // along.
    errors::Error err = s.Unmarshal(Hex(std::string(unknown) + "1001"));
    ASSERT_FALSE(err) << err.Text();
    EXPECT_EQ(s.I32, 1);
    EXPECT_EQ(ToHex(s.Marshal()), "1001" + std::string(kAlways));
  }
}

TEST(Decode, SkipMeasures) {
  int64_t n = 0;
  ASSERT_OK(Skip(Hex("0B08010C0801"), SampleFile(), &n));
  // The group is measured from its start key 0B to its end key 0C, and the field behind it is not
  // counted.
  EXPECT_EQ(n, 4);
  ASSERT_OK(Skip(Hex("0A05"), SampleFile(), &n));
  // Two bytes for key and length, plus the 5 that the length announces, though none of them is
  // there.
  EXPECT_EQ(n, 7);  // past the end: the caller's check
  // An end key with no group open is an error, taken from the file that is passed in.
  EXPECT_TRUE(Skip(Hex("0C"), SampleFile(), &n) == SampleFile().ErrUnexpectedEndOfGroup());
}

TEST(Decode, MergeRules) {
  Sample s;
  // Scalars: last wins. Nullable record twice: merged. Lists append, packed
  // and single elements mixed. Map keys replace.
  ASSERT_OK(s.Unmarshal(Hex("1001 1002 5A020801 5A03120161 7005 7202 0607 7A0161 7A00"
                               "8A01060A016B120131 8A01060A016B120132")));
  EXPECT_EQ(s.I32, 2);
  ASSERT_TRUE(s.Opt);
  // N comes from the first Opt record and S from the second, which does not mention N and so
  // leaves it alone.
  EXPECT_EQ(s.Opt->N, 1);
  EXPECT_EQ(s.Opt->S, "a");
  // 7005 is a single element and 7202 0607 a packed run of two; they are appended in the order
  // they arrive.
  EXPECT_EQ(s.Freq, (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_EQ(s.Names, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(s.Meta, (std::map<std::string, std::string>{{"k", "2"}}));
  // An empty entry record stores the empty key with the empty value.
  Sample empty_entry;
  ASSERT_OK(empty_entry.Unmarshal(Hex("8A0100")));
  EXPECT_EQ(empty_entry.Meta, (std::map<std::string, std::string>{{"", ""}}));
  // Decoding does not clear what was there.
  ASSERT_OK(s.Unmarshal(Hex("7001")));
  EXPECT_EQ(s.Freq, (std::vector<uint32_t>{5, 6, 7, 1}));
  EXPECT_EQ(s.I32, 2);
}

// Unlike a repeated Opt record, a second Node record starts from a fresh Leaf, so the N of the
// first is lost.
TEST(Decode, OneofMembersReplaceAndFailuresKeepTheOld) {
  Sample s;
  ASSERT_OK(s.Unmarshal(Hex("9A01020801 9A0103120178")));
  ASSERT_TRUE(std::holds_alternative<Sample_Node>(s.Choice));
  const Leaf& node = *std::get<Sample_Node>(s.Choice).Node;
  EXPECT_EQ(node.N, 0);  // not merged with the first record
  EXPECT_EQ(node.S, "x");
  ASSERT_OK(s.Unmarshal(Hex("92010161")));
  ASSERT_TRUE(std::holds_alternative<Sample_Text>(s.Choice));
  ASSERT_OK(s.Unmarshal(Hex("9A01020800")));
  ASSERT_OK(s.Unmarshal(Hex("92010161")));
  // The Node record is broken inside. It must not displace the Text already held, so the choice
  // changes only when the new member has decoded.
  EXPECT_TRUE(s.Unmarshal(Hex("9A01010C")));
  ASSERT_TRUE(std::holds_alternative<Sample_Text>(s.Choice));
  EXPECT_EQ(std::get<Sample_Text>(s.Choice).Text, "a");
}

// The second element fails to decode but still counts, so after an error the list may end in an
// incomplete record. The first keeps its value.
TEST(Decode, FailedElementStaysInTheList) {
  Sample s;
  EXPECT_TRUE(s.Unmarshal(Hex("8201020801 8201010C")));
  ASSERT_EQ(s.Leaves.size(), 2u);
  EXPECT_EQ(s.Leaves[0].N, 1);
}

// A Sample holding `levels` records of Children nested one inside the other.
std::vector<uint8_t> NestedChildren(int levels) {
  std::vector<uint8_t> b;
  // Builds from the inside out: each round puts a key and a length in front of the bytes so far.
  for (int i = 0; i < levels; ++i) {
    // The two-byte key of Children: field 20 with wire type 2 is 20 * 8 + 2 = 162, or A2 01 as a
    // varint.
    std::vector<uint8_t> outer = {0xA2, 0x01};
    size_t n = b.size();
    // Writes the length as a varint, lowest 7 bits first: 129 becomes 81 01. The test is at the
    // end of the loop so that the innermost length, 0, still gets its one byte.
    do {
      outer.push_back(static_cast<uint8_t>(n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
      n >>= 7;
    } while (n);
    outer.insert(outer.end(), b.begin(), b.end());
    b = outer;
  }
  return b;
}

// Decoding a nested record goes a level deeper each time, so without a bound the input would
// decide how deep. Two levels stay well within it.
TEST(Decode, NestingDepthIsBounded) {
  Sample s;
  EXPECT_TRUE(s.Unmarshal(NestedChildren(150)) == ErrTooDeep());
  Sample shallow;
  EXPECT_OK(shallow.Unmarshal(Hex("A20103A20100")));
}

// The two calls differ by a single level, so a depth count that is off by one fails one of them.
TEST(Decode, NestingLimitIsExact) {
  // The outermost record is level 0; kMaxDepth nested records are allowed.
  Sample at_limit;
  errors::Error err = at_limit.Unmarshal(NestedChildren(kMaxDepth));
  EXPECT_FALSE(err) << err.Text();
  Sample past_limit;
  EXPECT_TRUE(past_limit.Unmarshal(NestedChildren(kMaxDepth + 1)) == ErrTooDeep());
}

TEST(Equal, Rules) {
  Sample a;
  a.S = "x";
  a.Meta["a"] = "";
  Sample copy = a;
  EXPECT_TRUE(a.Equal(&a));
  EXPECT_TRUE(a.Equal(copy));
  // A missing record differs from one that exists, and so does a record of another type, but two
  // missing ones are equal.
  EXPECT_FALSE(a.Equal(nullptr));
  EXPECT_FALSE(a.Equal(Leaf()));
  EXPECT_TRUE(Equal(nullptr, nullptr));
  EXPECT_FALSE(Equal(nullptr, &a));

  Sample b = a;
  b.Meta = {{"b", ""}};
  EXPECT_FALSE(a.Equal(b));  // same size, other key

  Sample set, unset;
  set.Opt.emplace();
  // Presence counts: an empty Opt is not the same as none, from whichever side the comparison is
  // made.
  EXPECT_FALSE(set.Equal(unset));
  EXPECT_FALSE(unset.Equal(set));

  Sample zero, minus;
  minus.F = -0.0f;
  // Floats compare by value, not by their bits, so the two zeros are equal.
  EXPECT_TRUE(zero.Equal(minus));
  Sample nan;
  nan.F = std::nanf("");
  // The record is compared with itself here, so Equal must not take the same address as proof of
  // equality.
  EXPECT_FALSE(nan.Equal(nan));

  Sample text, node;
  text.Choice = Sample_Text{};
  node.Choice = Sample_Node{};
  // Which member is chosen counts even when it carries nothing: an empty Text differs from a Node
  // and from no choice at all, while two Nodes without a record are equal.
  EXPECT_FALSE(text.Equal(node));
  EXPECT_FALSE(text.Equal(Sample()));
  Sample node2;
  node2.Choice = Sample_Node{};
  EXPECT_TRUE(node.Equal(node2));

  Sample addr;
  addr.DevAddr = types::DevAddr();
  // A present address of all zeros is not an absent one.
  EXPECT_FALSE(addr.Equal(Sample()));
}

TEST(Reset, EverythingBackToZero) {
  Sample s;
  // Fills scalars, records, lists, a map, a oneof and custom types first, so that Reset has
  // something to clear in each kind.
  ASSERT_OK(s.Unmarshal(Hex("0D0000803F 1001 4201 61 5202 0801 5A00 6A0401020304 7001 7A00 820100"
                               "8A01040A001200 920100 A20100 AA0110" + std::string(32, '1') + "B2010101")));
  s.Reset();
  EXPECT_TRUE(s.Equal(Sample()));
  // The bytes are checked as well, because Equal would accept a leftover -0 as zero.
  EXPECT_EQ(ToHex(s.Marshal()), kAlways);
}

TEST(Text, Form) {
  EXPECT_EQ(Leaf().String(), "&Leaf{N:0,S:,}");
  Sample s;
  s.F = 1e6f;
  s.I32 = -3;
  s.C = Color::GREEN;
  s.S = "a b";
  s.Raw = {1, 2, 255};
  s.Fixed.N = 7;
  s.DevEUI = types::DevEUI({0x70, 0xB3, 0xD5, 0x7E, 0xF0, 0, 0, 0x24});
  s.Freq = {1, 2};
  s.Names = {"x", "y"};
  s.Leaves.resize(1);
  // Inserted as b, a but printed as a, b, since the map keeps its keys sorted.
  s.Meta = {{"b", "2"}, {"a", "1"}};
  s.Choice = Sample_Node{Leaf()};
  s.Children.resize(1);
  // No Color has the number 7, so the text shows the number in place of a name.
  s.Children[0].C = static_cast<Color>(7);
  // 100000 is printed in full, while the 1e6 in F is printed with an exponent.
  s.Levels = {0.5f, 100000.0f};
  // A Leaf prints bare on its own but as vynother.Leaf inside a Sample, which belongs to vyntest;
  // a nested Sample stays bare. Absent values differ too: Opt gives nil, DevAddr and Choice give
  // <nil>, and a zero DevEUI gives an empty text.
  EXPECT_EQ(s.String(),
            "&Sample{F:1e+06,I32:-3,I64:0,U32:0,U64:0,B:false,C:GREEN,S:a b,Raw:[1 2 255],"
            "Fixed:vynother.Leaf{N:7,S:,},Opt:nil,DevEUI:70B3D57EF0000024,DevAddr:<nil>,Freq:[1 2],"
            "Names:[x y],Leaves:[]*Leaf{&vynother.Leaf{N:0,S:,},},Meta:map[string]string{a: 1,b: 2,},"
            "Choice:&Sample_Node{Node:&vynother.Leaf{N:0,S:,},},"
            "Children:[]*Sample{&Sample{F:0,I32:0,I64:0,U32:0,U64:0,B:false,C:7,S:,Raw:[],"
            "Fixed:vynother.Leaf{N:0,S:,},Opt:nil,DevEUI:,DevAddr:<nil>,Freq:[],Names:[],Leaves:[]*Leaf{},"
            "Meta:map[string]string{},Choice:<nil>,Children:[]*Sample{},Keys:[],Deltas:[],Blobs:[],Levels:[],"
            "Far:0,},},Keys:[],Deltas:[],Blobs:[],Levels:[0.5 100000],Far:0,}");
}

TEST(Registry, FindsWhatRegistered) {
  const Registry& r = Registry::Global();
  // Compares addresses: the registry must hand out the record's one schema object, not an equal
  // copy.
  EXPECT_EQ(r.FindMessage("vyntest.Sample"), &Sample::Schema());
  EXPECT_EQ(r.FindMessage("vynother.Leaf"), &Leaf::Schema());
  EXPECT_EQ(r.FindMessage("vyntest.Nothing"), nullptr);
  ASSERT_NE(r.FindEnum("vyntest.Color"), nullptr);
  EXPECT_EQ(r.FindEnum("vyntest.Color")->String(2), "BLUE");
  // A number without a name comes back as its digits, also when negative.
  EXPECT_EQ(r.FindEnum("vyntest.Color")->String(-5), "-5");
  int32_t v = 0;
  EXPECT_TRUE(r.FindEnum("vyntest.Color")->Value("GREEN", &v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(r.FindEnum("vyntest.Color")->Value("PINK", &v));
  EXPECT_EQ(EnumTypeOf(Color{}).Descriptor().second, std::vector<int>{0});
  EXPECT_EQ(r.FindFile("vynmesh/api/sample.proto"), &SampleFile());
  EXPECT_TRUE(r.HasMapEntry("vyntest.Sample.MetaEntry"));
  // A message can be made from its name alone, and starts out equal to a default one.
  std::unique_ptr<Message> made = r.FindMessage("vyntest.Sample")->make();
  EXPECT_TRUE(made->Equal(Sample()));
}

// A registration's function runs when the registry is first read, once, in
// the order of registration; entries added directly come after it.
int listed = 0;
Registry::Entries ListLeaf() {
  ++listed;
  return {&LeafFile(), {}, {&Leaf::Schema()}};
}
Registry::Entries ListSample() {
  ++listed;
  return {&SampleFile(), {&EnumTypeOf(Color{})}, {&Sample::Schema()}};
}

TEST(Registry, ListsRegistrationsWhenFirstRead) {
  // A registry of its own, so that the calls counted are those this test causes.
  Registry r;
  r.AddLater(&ListLeaf);
  r.AddLater(&ListSample);
  // AddLater only keeps the function; neither has run yet.
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(r.FindMessage("vyntest.Sample"), &Sample::Schema());
  // Looking up the Sample ran both functions, also the one that lists just the Leaf.
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(r.Messages(), (std::vector<const MessageType*>{&Leaf::Schema(), &Sample::Schema()}));
  EXPECT_NE(r.FindEnum("vyntest.Color"), nullptr);
  EXPECT_TRUE(r.HasMapEntry("vyntest.Sample.MetaEntry"));
  EXPECT_EQ(r.Files().size(), 2u);
  // The lookups since then used what was already listed and ran neither function again.
  EXPECT_EQ(listed, 2);
}

}  // namespace
}  // namespace vyn::sample
