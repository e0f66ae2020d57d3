// The statistics messages: their goldens, decode errors with exact texts and
// identities, text forms, registration and descriptors, and the
// differential check against protoc's classes of the same api.proto.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>

#include "api.pb.h"
#include "api/stats.h"
#include "codec/decode.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "utils/errors/gtest.h"

namespace vyn::api {
namespace {

using prototest::Golden;
using prototest::Hex;
using prototest::Make;

// Pins the encoding of the statistics records and compares it with protoc's. The samples built
// here serve twice: once against their expected hex, and once in a round trip through the protoc
// class of the same full name. The registry supplies the record types for the randomised
// comparison, so a newly registered record of api.proto is covered without a change here. The
// other tests take single rules, such as which error wins or what counts as unset, and work on
// short hand-made inputs.
std::vector<Golden> Goldens() {
  return {
      {"empty Percentiles", Make<Percentiles>([](auto&) {}), ""},
      {"empty Rates", Make<Rates>([](auto&) {}), ""},
      {"empty ComponentStats", Make<ComponentStats>([](auto&) {}), ""},
      {"Percentile99 1.0", Make<Percentiles>([](auto& p) { p.Percentile99 = 1.0f; }), "4D0000803F"},
      {"Heap 1", Make<ComponentStats>([](auto& c) { c.Memory.emplace().Heap = 1; }), "1A025001"},
      {"empty but set Load", Make<SystemStats>([](auto& s) { s.Load.emplace(); }), "0A00"},
      {"system in order",
       Make<SystemStats>([](auto& s) {
         // Assigned in reverse to show that output follows the field numbers. Used = 300 becomes
         // AC 02: the low seven bits, 0x2C, with the continuation bit, then 300>>7 = 2.
         s.Memory.emplace().Used = 300;
         s.Cpu.emplace().Idle = 0.5f;
         s.Load.emplace().Load15 = 2.0f;
       }),
       "0A051D00000040 12051D0000003F 1A0318AC02"},
      {"component in order",
       Make<ComponentStats>([](auto& c) {
         // Again set backwards. Uptime 3600 is 28*128+16, hence 90 1C; Cpu is set but empty, hence
         // 12 00; Stack is field 11, hence key 58 after Memory's 08.
         c.GcCpuFraction = 0.25f;
         c.Tasks = 12;
         c.Memory.emplace().Stack = 2;
         c.Memory->Memory = 1;
         c.Cpu.emplace();
         c.Uptime = 3600;
       }),
       "08901C 1200 1A0408015802 200C 2D0000803E"},
      {"-0 is left out", Make<Rates>([](auto& r) { r.Rate5 = -0.0f; }), ""},
  };
}

TEST(Stats, Goldens) {
  prototest::ExpectGoldens(Goldens());
}

// A float field costs 1+4 bytes, so nine give 45. An all-ones uint64 needs ten varint bytes, seven
// bits in each, plus the key: 3*11 = 33 and 4*11 = 44. Heap and Stack still have one-byte keys, as
// their numbers are below 16.
TEST(Stats, LargestEncodings) {
  Percentiles p;
  for (float* f : {&p.Percentile1, &p.Percentile5, &p.Percentile10, &p.Percentile25, &p.Percentile50,
                   &p.Percentile75, &p.Percentile90, &p.Percentile95, &p.Percentile99})
    *f = 1;
  EXPECT_EQ(p.Size(), 45u);
  SystemStats_MemoryStats sm{};
  sm.Total = sm.Available = sm.Used = ~0ull;
  EXPECT_EQ(sm.Size(), 33u);
  ComponentStats_MemoryStats cm{};
  cm.Memory = cm.Swap = cm.Heap = cm.Stack = ~0ull;
  EXPECT_EQ(cm.Size(), 44u);
}

// NaN differs from 0, so it is not left out as a default. The value survives the round trip, yet
// Equal compares floats by value and NaN never equals itself, so the check has to use isnan.
TEST(Stats, NaNIsWrittenAndEqualsNothing) {
  Rates r;
  r.Rate1 = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(r.Marshal(), Hex("0D0000C07F"));
  Rates back;
  ASSERT_OK(back.Unmarshal(r.Marshal()));
  EXPECT_TRUE(std::isnan(back.Rate1));
  EXPECT_FALSE(back.Equal(r));
}

// Equal is tried both ways round because the absent record is on a different side each time.
TEST(Stats, SetEmptyIsNotUnset) {
  SystemStats set;
  ASSERT_OK(set.Unmarshal(Hex("0A00")));
  ASSERT_TRUE(set.Load);
  EXPECT_FALSE(set.Equal(SystemStats()));
  EXPECT_FALSE(SystemStats().Equal(set));
}

TEST(Stats, DecodeErrors) {
  struct Case {
    std::function<std::unique_ptr<codec::Message>()> make;
    std::string input, text;
    const errors::Error* identity;
  };
  // Turns a sample record into a factory that copies it to the heap, so each case decodes into a
  // fresh message.
  auto of = [](auto m) { return [m] { return std::make_unique<decltype(m)>(m); }; };
  // A key is number<<3|type. 0A is field 1 with type 2, which Rate1, a float, refuses; 56 is field
  // 10 with type 6, unknown to Percentiles and rejected for its type. In 0A020C the length
  // promises two bytes and one follows, while in 0A010C the nested record gets its full byte and
  // reports the error under its own name. Ten bytes of 80 never end the varint. FFFFFFFF0F is
  // 2^32-1, which is -1 as a signed 32-bit length.
  std::vector<Case> cases = {
      {of(Rates()), "0A00", "proto: wrong wireType = 2 for field Rate1", nullptr},
      {of(SystemStats()), "0801", "proto: wrong wireType = 0 for field Load", nullptr},
      {of(SystemStats()), "1001", "proto: wrong wireType = 0 for field Cpu", nullptr},
      {of(SystemStats()), "1801", "proto: wrong wireType = 0 for field Memory", nullptr},
      {of(ComponentStats()), "0D00000000", "proto: wrong wireType = 5 for field Uptime", nullptr},
      {of(ComponentStats()), "2200", "proto: wrong wireType = 2 for field Tasks", nullptr},
      {of(ComponentStats()), "2801", "proto: wrong wireType = 0 for field GcCpuFraction", nullptr},
      {of(ComponentStats_MemoryStats()), "5200", "proto: wrong wireType = 2 for field Heap", nullptr},
      {of(ComponentStats_MemoryStats()), "5D00000000", "proto: wrong wireType = 5 for field Stack", nullptr},
      {of(Percentiles()), "0A00", "proto: wrong wireType = 2 for field Percentile1", nullptr},
      {of(Percentiles()), "00", "proto: Percentiles: illegal tag 0 (wire type 0)", nullptr},
      {of(Percentiles()), "0C", "proto: Percentiles: wiretype end group for non-group", nullptr},
      {of(Percentiles()), "56", "proto: illegal wireType 6", nullptr},
      {of(Rates()), "03", "proto: Rates: illegal tag 0 (wire type 3)", nullptr},
      {of(SystemStats_Loadstats()), "00", "proto: Loadstats: illegal tag 0 (wire type 0)", nullptr},
      {of(SystemStats_CPUStats()), "04", "proto: CPUStats: wiretype end group for non-group", nullptr},
      {of(ComponentStats_CPUStats()), "00", "proto: CPUStats: illegal tag 0 (wire type 0)", nullptr},
      {of(SystemStats_MemoryStats()), "00", "proto: MemoryStats: illegal tag 0 (wire type 0)", nullptr},
      {of(ComponentStats_MemoryStats()), "00", "proto: MemoryStats: illegal tag 0 (wire type 0)", nullptr},
      {of(ComponentStats()), "00", "proto: ComponentStats: illegal tag 0 (wire type 0)", nullptr},
      {of(SystemStats()), "00", "proto: SystemStats: illegal tag 0 (wire type 0)", nullptr},
      {of(SystemStats()), "0A020C", "unexpected EOF", &codec::ErrUnexpectedEOF()},
      {of(SystemStats()), "0A010C", "proto: Loadstats: wiretype end group for non-group", nullptr},
      {of(Percentiles()), "0D0000", "unexpected EOF", &codec::ErrUnexpectedEOF()},
      {of(Percentiles()), "80808080808080808080", "proto: integer overflow", &ErrIntOverflowApi()},
      {of(SystemStats()), "0AFFFFFFFF0F", "proto: negative length found during unmarshaling",
       &ErrInvalidLengthApi()},
  };
  for (const Case& c : cases) {
    std::unique_ptr<codec::Message> m = c.make();
    SCOPED_TRACE(m->Type().full_name + " " + c.input);
    errors::Error err = m->Unmarshal(Hex(c.input));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
    // Equal text would not prove that the decoder returned the shared error value, so these cases
    // compare the value itself.
    if (c.identity) {
      EXPECT_TRUE(err == *c.identity);
    }
  }
}

// Calls the skipper directly, because Unmarshal answers a leading 0C with its own "wiretype end
// group for non-group" before any skipping.
TEST(Stats, SkipperUsesTheFileErrors) {
  int64_t n = 0;
  EXPECT_TRUE(codec::Skip(Hex("0C"), ApiFile(), &n) == ErrUnexpectedEndOfGroupApi());
  EXPECT_TRUE(codec::Skip(Hex("0AFFFFFFFF0F"), ApiFile(), &n) == ErrInvalidLengthApi());
  EXPECT_EQ(ErrUnexpectedEndOfGroupApi().Text(), "proto: unexpected end of group");
}

// 60 is field 12 and F8 07 is field 127 (1016>>3), both varints that the records do not know.
// Decoding steps over them and goes on to Heap, but nothing is kept, so decoding and encoding
// again drops such fields.
TEST(Stats, UnknownFieldsAreSkippedAndDropped) {
  ComponentStats_MemoryStats m;
  ASSERT_OK(m.Unmarshal(Hex("6001 5003")));
  EXPECT_EQ(m.Heap, 3u);
  EXPECT_EQ(m.Marshal(), Hex("5003"));
  Percentiles p;
  ASSERT_OK(p.Unmarshal(Hex("F80701")));
  EXPECT_TRUE(p.Marshal().empty());
}

// Unlike the wire form, the text shows zeros, and absent records appear as nil. Floats switch to
// an exponent for large and small values: 1e6 gives 1e+06 and 1.5e-5 gives 1.5e-05, while 123456
// and 0.001 stay plain.
TEST(Stats, TextForms) {
  Rates r;
  r.Rate1 = 0.5f;
  r.Rate15 = 1e6f;
  EXPECT_EQ(r.String(), "&Rates{Rate1:0.5,Rate5:0,Rate15:1e+06,}");
  EXPECT_EQ(SystemStats().String(), "&SystemStats{Load:nil,Cpu:nil,Memory:nil,}");
  SystemStats s;
  s.Load.emplace().Load1 = 1.5e-5f;
  s.Memory.emplace().Total = 100000;
  EXPECT_EQ(s.String(),
            "&SystemStats{Load:&SystemStats_Loadstats{Load1:1.5e-05,Load5:0,Load15:0,},Cpu:nil,"
            "Memory:&SystemStats_MemoryStats{Total:100000,Available:0,Used:0,},}");
  ComponentStats c;
  c.Cpu.emplace().Percentage = 123456.0f;
  c.GcCpuFraction = 0.001f;
  EXPECT_EQ(c.String(),
            "&ComponentStats{Uptime:0,Cpu:&ComponentStats_CPUStats{User:0,System:0,Idle:0,Percentage:123456,},"
            "Memory:nil,Tasks:0,GcCpuFraction:0.001,}");
  EXPECT_EQ(Percentiles().String(),
            "&Percentiles{Percentile1:0,Percentile5:0,Percentile10:0,Percentile25:0,Percentile50:0,"
            "Percentile75:0,Percentile90:0,Percentile95:0,Percentile99:0,}");
  EXPECT_EQ(ComponentStats_MemoryStats().String(), "&ComponentStats_MemoryStats{Memory:0,Swap:0,Heap:0,Stack:0,}");
  EXPECT_EQ(codec::String(nullptr), "nil");
}

TEST(Stats, GettersOfAbsentRecordsGiveZero) {
  SystemStats s;
  EXPECT_EQ(s.GetLoad().GetLoad1(), 0);
  EXPECT_EQ(s.GetMemory().GetTotal(), 0u);
  s.Cpu.emplace().User = 2;
  EXPECT_EQ(s.GetCpu().GetUser(), 2);
  EXPECT_EQ(ComponentStats().GetMemory().GetHeap(), 0u);
}

// The input sets every top-level field, including an empty Cpu. Since a set record is not equal to
// an unset one, the comparison also proves that Reset removes the nested records.
TEST(Stats, ResetAndRegistration) {
  ComponentStats c;
  ASSERT_OK(c.Unmarshal(Hex("08901C 1200 1A0408015802 200C 2D0000803E")));
  c.Reset();
  EXPECT_TRUE(c.Equal(ComponentStats()));

  std::vector<std::string> names;
  // The registry is global and may hold other files' messages, so they are filtered by the file's
  // address before the order is compared.
  for (const codec::MessageType* t : codec::Registry::Global().Messages())
    if (t->file == &ApiFile()) names.push_back(t->full_name);
  EXPECT_EQ(names, (std::vector<std::string>{"api.Percentiles", "api.Rates", "api.SystemStats",
                                             "api.SystemStats.Loadstats", "api.SystemStats.CPUStats",
                                             "api.SystemStats.MemoryStats", "api.ComponentStats",
                                             "api.ComponentStats.CPUStats", "api.ComponentStats.MemoryStats"}));
  EXPECT_EQ(codec::Registry::Global().FindFile("vynmesh/api/api.proto"), &ApiFile());
}

// Window bits 15+16 make zlib expect a gzip header. The output buffer is fixed at 65536 bytes; if
// the stream does not end within it, or is damaged, the result is an empty string, and the
// caller's check of the file name then fails.
std::string Gunzip(const std::vector<uint8_t>& in) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 16, '\0');
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

TEST(Stats, DescriptorIsTheCompressedSchemaFile) {
  auto [gz, index] = SystemStats_CPUStats().Descriptor();
  EXPECT_EQ(index, (std::vector<int>{2, 1}));
  EXPECT_EQ(Percentiles().Descriptor().second, (std::vector<int>{0}));
  EXPECT_EQ(ComponentStats_MemoryStats().Descriptor().second, (std::vector<int>{3, 1}));
  google::protobuf::FileDescriptorProto file;
  ASSERT_TRUE(file.ParseFromString(Gunzip(gz)));
  EXPECT_EQ(file.name(), "api.proto");
  EXPECT_EQ(file.package(), "api");
  // Only the top-level messages count here; the other five are nested. The assertion also guards
  // the indexed accesses that follow.
  ASSERT_EQ(file.message_type_size(), 4);
  EXPECT_EQ(file.message_type(2).nested_type(1).name(), "CPUStats");
  // field(2) is the third declared field, counted from zero, and its number is 10: position and
  // field number are separate things.
  EXPECT_EQ(file.message_type(3).nested_type(1).field(2).number(), 10);
  EXPECT_EQ(file.message_type(3).field(4).json_name(), "gcCpuFraction");
}

// protoc's class of the same full name, from the linked generated classes.
std::unique_ptr<google::protobuf::Message> Protoc(const std::string& full_name) {
  // The generated pool knows just the classes linked into the program. An unknown name gives null,
  // which the callers assert against.
  const auto* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
  if (!d) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// The protoc classes are looked up by name alone, so one is used directly to make the linker keep
// them. The leading :: is needed because plain api would mean vyn::api here.
TEST(Stats, AgreesWithProtoc) {
  ::api::Rates link_the_classes;
  (void)link_the_classes;
  for (const Golden& g : Goldens()) {
    SCOPED_TRACE(g.name);
    std::unique_ptr<codec::Message> m = g.make();
    std::unique_ptr<google::protobuf::Message> theirs = Protoc(m->Type().full_name);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(prototest::RoundTrip(*m, *theirs), "");
  }
  // The fixed seed makes a failing random message come up again on the next run.
  std::mt19937_64 rng(20261221);
  for (const codec::MessageType* t : codec::Registry::Global().Messages()) {
    if (t->file != &ApiFile()) continue;
    SCOPED_TRACE(t->full_name);
    std::unique_ptr<google::protobuf::Message> theirs = Protoc(t->full_name);
    ASSERT_TRUE(theirs);
    for (int i = 0; i < 300; ++i) {
      std::unique_ptr<codec::Message> m = t->make();
      prototest::Randomize(*m, rng);
      std::string diff = prototest::RoundTrip(*m, *theirs);
      ASSERT_EQ(diff, "") << m->String();
    }
  }
}

TEST(Stats, DecodesProtocNegativeZero) {
  // protoc writes -0 (its bits are not zero); we decode it to a value equal
  // to 0 and leave it out when encoding again.
  ::api::Rates theirs;
  theirs.set_rate1(-0.0f);
  std::string bytes = theirs.SerializeAsString();
  // Five bytes, a key and a float, show that protoc did write -0. Without this check an empty
  // input would pass everything below.
  ASSERT_EQ(bytes.size(), 5u);
  Rates ours;
  ASSERT_OK(ours.Unmarshal({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  EXPECT_TRUE(ours.Equal(Rates()));
  EXPECT_TRUE(ours.Marshal().empty());
}

}  // namespace
}  // namespace vyn::api
