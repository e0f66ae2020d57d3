// The protocol wrappers on the wire: goldens, decoding (the member replaced
// whole, the inner record's errors unchanged), exact error texts and
// identities, equality, text forms, getters, registration and descriptors,
// and the differential check against protoc's classes of protocol.proto.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "api/protocol/protocol.h"
#include "codec/decode.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "protocol/protocol.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol {
namespace {

using prototest::Golden;
using prototest::Hex;
using prototest::Make;

// A wrapper whose member holds `inner`.
template <class W, class Inner>
void Set(W& w, Inner inner) {
  // The emplace drops any member set before and makes one without a record; the assignment then
  // supplies the record. `template` is needed because the type of `w` depends on W.
  w.Protocol.template emplace<typename W::Member>().LoRaWAN = std::move(inner);
}

// Sets three fields and leaves Modulation, BitRate and FCnt at zero, so the golden bytes show that
// zero scalars are not written while the text form still prints them.
lorawan::Metadata UplinkMetadata() {
  lorawan::Metadata m;
  m.DataRate = "SF7BW125";
  m.CodingRate = "4/5";
  m.FrequencyPlan = lorawan::FrequencyPlan::AS_923_925;
  return m;
}

// Name, factory and expected bytes of each wrapper, unset and filled. The outer 0A is field 1 with
// wire type 2, followed by the length of the inner record. For the receive metadata that is 0x12 =
// 18: 10 bytes of data rate, 5 of coding rate and 3 of frequency plan, whose field number 16 needs
// the two-byte tag 80 01. The empty activation still writes two 8-byte zero fields, 2 * (2 + 8) =
// 20 = 0x14. The activation must stay last, since the Reset test takes it with back().
std::vector<Golden> Goldens() {
  return {
      {"unset Message", Make<Message>([](auto&) {}), ""},
      {"unset RxMetadata", Make<RxMetadata>([](auto&) {}), ""},
      {"unset TxConfiguration", Make<TxConfiguration>([](auto&) {}), ""},
      {"unset ActivationMetadata", Make<ActivationMetadata>([](auto&) {}), ""},
      {"empty LoRaWAN message", Make<Message>([](auto& m) { m.InitLoRaWAN(); }), "0A02 0A00"},
      {"unconfirmed uplink",
       Make<Message>([](auto& m) { m.InitLoRaWAN().MHDR.MType = lorawan::MType::UNCONFIRMED_UP; }),
       "0A04 0A020802"},
      {"receive metadata", Make<RxMetadata>([](auto& r) { Set(r, UplinkMetadata()); }),
       "0A12 6208 5346374257313235 7203 342F35 80013E"},
      {"empty transmit settings", Make<TxConfiguration>([](auto& t) { Set(t, lorawan::TxConfiguration()); }),
       "0A00"},
      {"empty activation", Make<ActivationMetadata>([](auto& a) { Set(a, lorawan::ActivationMetadata()); }),
       "0A14 0A080000000000000000 12080000000000000000"},
  };
}

TEST(Protocol, Goldens) {
  prototest::ExpectGoldens(Goldens());
}

// A set member with an absent record cannot be told from an unset oneof on the wire, so this state
// does not survive a round trip.
TEST(Protocol, AMemberWithoutItsRecordWritesNothing) {
  Message m;
  m.Protocol.emplace<Message_LoRaWAN>();
  EXPECT_EQ(m.Size(), 0u);
  EXPECT_TRUE(m.Marshal().empty());
  Message back;
  ASSERT_OK(back.Unmarshal(m.Marshal()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(back.Protocol));
  EXPECT_FALSE(back.Equal(m));  // one side unset, the other set
}

TEST(Protocol, AnEmptyRecordGivesAMemberNotAnUnsetOneof) {
  RxMetadata r;
  // Field 1 with length 0: the presence of the tag is enough to set the member and create its
  // record.
  ASSERT_OK(r.Unmarshal(Hex("0A00")));
  ASSERT_NE(r.GetLoRaWAN(), nullptr);
  EXPECT_TRUE(r.GetLoRaWAN()->Equal(lorawan::Metadata()));
}

// In the first order merging would give the same result as replacing. The reversed order tells
// them apart: a merge would keep type 2 from the first record, while replacing returns to the zero
// value, JOIN_REQUEST.
TEST(Protocol, TheLaterRecordReplacesTheMemberWhole) {
  Message m;
  ASSERT_OK(m.Unmarshal(Hex("0A020A00 0A040A020802")));
  EXPECT_EQ(m.GetLoRaWAN()->GetMType(), lorawan::MType::UNCONFIRMED_UP);
  Message reversed;
  ASSERT_OK(reversed.Unmarshal(Hex("0A040A020802 0A020A00")));
  EXPECT_EQ(reversed.GetLoRaWAN()->GetMType(), lorawan::MType::JOIN_REQUEST);
  // Merging would keep the coding rate of the first record.
  RxMetadata r;
  // The first record holds only field 14, "4/5"; the second only field 15, the value 1.
  ASSERT_OK(r.Unmarshal(Hex("0A05 7203342F35 0A02 7801")));
  EXPECT_EQ(r.GetLoRaWAN()->CodingRate, "");
  EXPECT_EQ(r.GetLoRaWAN()->FCnt, 1u);
}

// The second record is one byte, 08: field 1 as a varint, where MHDR needs a length-delimited
// record. The error does not undo what was decoded before it, so a caller finds the member of the
// first record still in place.
TEST(Protocol, AFailingInnerRecordLeavesTheEarlierMember) {
  Message m;
  errors::Error err = m.Unmarshal(Hex("0A040A020802 0A0108"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "proto: wrong wireType = 0 for field MHDR");
  ASSERT_NE(m.GetLoRaWAN(), nullptr);
  EXPECT_EQ(m.GetLoRaWAN()->GetMType(), lorawan::MType::UNCONFIRMED_UP);
}

TEST(Protocol, UnknownFieldsAreSkippedAndDropped) {
  Message m;
  // Field 2 as a varint and field 3 as an empty record surround the known field 1. Neither is
  // kept, so encoding gives back only the middle part.
  ASSERT_OK(m.Unmarshal(Hex("1001 0A020A00 1A00")));
  EXPECT_EQ(m.Marshal(), Hex("0A020A00"));
}

TEST(Protocol, DecodeErrors) {
  // `identity` is set where the error is one shared value that callers may compare with, and null
  // where only the text is checked.
  struct Case {
    std::string input, text;
    const errors::Error* identity;
  };
  // Each wrapper's texts carry its own name.
  std::vector<std::pair<std::string, std::function<std::unique_ptr<codec::Message>()>>> wrappers = {
      {"Message", Make<Message>([](auto&) {})},
      {"RxMetadata", Make<RxMetadata>([](auto&) {})},
      {"TxConfiguration", Make<TxConfiguration>([](auto&) {})},
      {"ActivationMetadata", Make<ActivationMetadata>([](auto&) {})},
  };
  for (const auto& [name, make] : wrappers) {
    // A tag is the field number times 8 plus the wire type. 0F is field 1 with type 7 and fails as
    // a wrong type for LoRaWAN; 17 is field 2 with type 7, an unknown field, and fails while being
    // skipped. 0A05 00 announces five bytes and has one; 1B opens a group that never closes. The
    // overflow row is a tag of eleven bytes, one more than a 64-bit varint can take. The length
    // FFFFFFFF0F is 4294967295, which is -1 as a signed 32-bit number.
    std::vector<Case> cases = {
        {"0801", "proto: wrong wireType = 0 for field LoRaWAN", nullptr},
        {"0D00000000", "proto: wrong wireType = 5 for field LoRaWAN", nullptr},
        {"00", "proto: " + name + ": illegal tag 0 (wire type 0)", nullptr},
        {"07", "proto: " + name + ": illegal tag 0 (wire type 7)", nullptr},
        {"04", "proto: " + name + ": wiretype end group for non-group", nullptr},
        {"0F", "proto: wrong wireType = 7 for field LoRaWAN", nullptr},
        {"17", "proto: illegal wireType 7", nullptr},
        {"0A05 00", "unexpected EOF", &codec::ErrUnexpectedEOF()},
        {"1B 0801", "unexpected EOF", &codec::ErrUnexpectedEOF()},
        {"8080808080808080808001", "proto: integer overflow", &ErrIntOverflowProtocol()},
        {"0AFFFFFFFF0F", "proto: negative length found during unmarshaling", &ErrInvalidLengthProtocol()},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + c.input);
      // A new message for each input, so nothing decoded by an earlier case is left in it.
      errors::Error err = make()->Unmarshal(Hex(c.input));
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Text(), c.text);
      // Equal text would not be enough here: the decoder must return the shared value itself.
      if (c.identity) {
        EXPECT_TRUE(err == *c.identity);
      }
    }
  }
  // Skip is called directly because a wrapper answers an end-group tag with a text of its own, as
  // the 04 case shows. 0C is an end-group tag with no group open.
  int64_t n = 0;
  EXPECT_TRUE(codec::Skip(Hex("0C"), ProtocolFile(), &n) == ErrUnexpectedEndOfGroupProtocol());
  EXPECT_EQ(ErrUnexpectedEndOfGroupProtocol().Text(), "proto: unexpected end of group");
}

TEST(Protocol, InnerDecodeErrorsPassUnchanged) {
  // An activation whose DevAddr record holds 3 bytes.
  ActivationMetadata a;
  // The text names neither the wrapper nor its LoRaWAN field: the inner error is passed up as it
  // is.
  errors::Error err = a.Unmarshal(Hex("0A05 1A03010203"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "vyn/core: Invalid length for DevAddr");
  // The inner record's own error values, by identity.
  Message m;
  // The oversized length sits inside the inner record, in its field 2, so the error value is the
  // one of the lorawan schema file and not that of ProtocolFile().
  err = m.Unmarshal(Hex("0A06 12FFFFFFFF0F"));
  ASSERT_TRUE(err);
  EXPECT_TRUE(err == lorawan::ErrInvalidLengthLorawan());
}

TEST(Protocol, Equality) {
  // The states a wrapper can be in: oneof unset, member without a record, member with an empty
  // record, and member with a filled one. Each differs from the next, and the unset and absent
  // pairs are tried in both directions, since equality must be symmetric.
  Message unset, absent, empty, uplink;
  absent.Protocol.emplace<Message_LoRaWAN>();
  empty.InitLoRaWAN();
  uplink.InitLoRaWAN().MHDR.MType = lorawan::MType::UNCONFIRMED_UP;
  EXPECT_TRUE(unset.Equal(Message()));
  EXPECT_FALSE(unset.Equal(absent));
  EXPECT_FALSE(absent.Equal(unset));
  Message absent2;
  absent2.Protocol.emplace<Message_LoRaWAN>();
  EXPECT_TRUE(absent.Equal(absent2));  // both records absent
  EXPECT_FALSE(absent.Equal(empty));
  EXPECT_FALSE(empty.Equal(absent));
  EXPECT_FALSE(empty.Equal(uplink));
  // A copy carries the inner record's content along and so compares equal to its source.
  EXPECT_TRUE(uplink.Equal(Message(uplink)));
  RxMetadata rx;
  // Both oneofs are unset here, so only the class can make the difference.
  EXPECT_FALSE(unset.Equal(rx));  // another class
  EXPECT_FALSE(unset.Equal(nullptr));
  // The free function accepts null on both sides and finds two nulls equal, unlike the member
  // above, where a real message never equals null.
  EXPECT_TRUE(codec::Equal(static_cast<const Message*>(nullptr), nullptr));
}

// An unset oneof prints as <nil>, a member whose record is absent as LoRaWAN:nil; the two forms
// are not interchangeable.
TEST(Protocol, TextForms) {
  EXPECT_EQ(Message().String(), "&Message{Protocol:<nil>,}");
  EXPECT_EQ(ActivationMetadata().String(), "&ActivationMetadata{Protocol:<nil>,}");
  Message absent;
  absent.Protocol.emplace<Message_LoRaWAN>();
  EXPECT_EQ(absent.String(), "&Message{Protocol:&Message_LoRaWAN{LoRaWAN:nil,},}");

  RxMetadata rx;
  Set(rx, UplinkMetadata());
  EXPECT_EQ(rx.String(),
            "&RxMetadata{Protocol:&RxMetadata_LoRaWAN{LoRaWAN:&lorawan.Metadata{Modulation:LORA,"
            "DataRate:SF7BW125,BitRate:0,CodingRate:4/5,FCnt:0,FrequencyPlan:AS_923_925,},},}");

  // The inner record's own text with "lorawan." before its class name.
  Message m;
  m.InitLoRaWAN().MIC = {1, 2};
  TxConfiguration tx;
  Set(tx, lorawan::TxConfiguration());
  ActivationMetadata act;
  Set(act, lorawan::ActivationMetadata());
  struct Case {
    std::string got, wrapper, inner;
  };
  // The expected text is built from the inner record's own String(), so these cases check the
  // wrapping and stay valid if the inner format changes.
  std::vector<Case> cases = {
      {m.String(), "Message", m.GetLoRaWAN()->String()},
      {tx.String(), "TxConfiguration", tx.GetLoRaWAN()->String()},
      {act.String(), "ActivationMetadata", act.GetLoRaWAN()->String()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper);
    // rfind with position 0 is a test for a prefix. It must hold before the next check, because
    // substr(1) below removes just the leading "&": "&Message{...}" becomes
    // "&lorawan.Message{...}".
    ASSERT_EQ(c.inner.rfind("&" + c.wrapper + "{", 0), 0u);
    EXPECT_EQ(c.got, "&" + c.wrapper + "{Protocol:&" + c.wrapper + "_LoRaWAN{LoRaWAN:&lorawan." +
                         c.inner.substr(1) + ",},}");
  }
}

TEST(Protocol, Getters) {
  // The cast gives the template a wrapper type to deduce; a bare nullptr would not.
  EXPECT_EQ(GetLoRaWAN(static_cast<const Message*>(nullptr)), nullptr);
  EXPECT_EQ(GetLoRaWAN(static_cast<const TxConfiguration*>(nullptr)), nullptr);
  Message m;
  EXPECT_EQ(m.GetLoRaWAN(), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(m.GetProtocol()));
  m.Protocol.emplace<Message_LoRaWAN>();
  EXPECT_EQ(m.GetLoRaWAN(), nullptr);  // member without its record
  lorawan::Message& inner = m.InitLoRaWAN();
  // Compares addresses: the getter hands out the stored record itself, not a copy, so writing
  // through it changes the wrapper.
  EXPECT_EQ(GetLoRaWAN(&m), &inner);
  EXPECT_TRUE(std::holds_alternative<Message_LoRaWAN>(m.GetProtocol()));
}

// `first` belongs to the member that the second call drops, so it must not be used after that
// call. Its MIC and type are set beforehand to show that nothing of them reaches the new record.
TEST(Protocol, InitLoRaWANReplacesTheMember) {
  Message m;
  lorawan::Message& first = m.InitLoRaWAN();
  first.MIC = {1, 2, 3, 4};
  first.MHDR.MType = lorawan::MType::CONFIRMED_UP;
  lorawan::Message& second = m.InitLoRaWAN();
  EXPECT_TRUE(second.Equal(lorawan::Message()));
  EXPECT_EQ(m.GetLoRaWAN(), &second);
  EXPECT_EQ(m.Marshal(), Hex("0A020A00"));
}

TEST(Protocol, Reset) {
  ActivationMetadata a;
  // Relies on the last golden being an ActivationMetadata with its member set; otherwise there
  // would be nothing for Reset to clear.
  ASSERT_OK(a.Unmarshal(Goldens().back().make()->Marshal()));
  ASSERT_NE(a.GetLoRaWAN(), nullptr);
  a.Reset();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(a.Protocol));
}

TEST(Protocol, RegistrationAndDescriptors) {
  const codec::Registry& r = codec::Registry::Global();
  // Addresses are compared because each Schema() keeps one static table: the registry must point
  // to that table and not to a copy.
  EXPECT_EQ(r.FindMessage("protocol.Message"), &Message::Schema());
  EXPECT_EQ(r.FindMessage("protocol.RxMetadata"), &RxMetadata::Schema());
  EXPECT_EQ(r.FindMessage("protocol.TxConfiguration"), &TxConfiguration::Schema());
  EXPECT_EQ(r.FindMessage("protocol.ActivationMetadata"), &ActivationMetadata::Schema());
  // The registry knows the file under a longer path than the name stored in its descriptor, which
  // is checked below as "protocol/protocol.proto".
  EXPECT_EQ(r.FindFile("vynmesh/api/protocol/protocol.proto"), &ProtocolFile());

  // The index is the message's position in protocol.proto. It must match the number given to
  // WrapperTable, or the descriptor would lead to another message.
  EXPECT_EQ(Message().Descriptor().second, std::vector<int>{0});
  EXPECT_EQ(RxMetadata().Descriptor().second, std::vector<int>{1});
  EXPECT_EQ(TxConfiguration().Descriptor().second, std::vector<int>{2});
  auto [gz, index] = ActivationMetadata().Descriptor();
  EXPECT_EQ(index, std::vector<int>{3});
  ASSERT_GE(gz.size(), 2u);
  EXPECT_EQ(gz[0], 0x1F);  // gzip
  EXPECT_EQ(gz[1], 0x8B);

  google::protobuf::FileDescriptorProto file;
  // The uncompressed descriptor must parse with protobuf's own classes. Its message order confirms
  // the indexes above, with number 3 again ActivationMetadata.
  std::vector<uint8_t> raw = ProtocolFile().RawDescriptor();
  ASSERT_TRUE(file.ParseFromArray(raw.data(), static_cast<int>(raw.size())));
  EXPECT_EQ(file.name(), "protocol/protocol.proto");
  EXPECT_EQ(file.package(), "protocol");
  ASSERT_EQ(file.message_type_size(), 4);
  EXPECT_EQ(file.message_type(3).name(), "ActivationMetadata");
  // The schema spells the oneof and the JSON name in lower case, unlike the C++ members Protocol
  // and LoRaWAN.
  EXPECT_EQ(file.message_type(1).oneof_decl(0).name(), "protocol");
  EXPECT_EQ(file.message_type(1).field(0).type_name(), ".lorawan.Metadata");
  EXPECT_EQ(file.message_type(1).field(0).json_name(), "lorawan");
}

// A scratch message of protoc's class for each of ours.
std::unique_ptr<google::protobuf::Message> Theirs(const codec::Message& ours) {
  // Keyed by the full name in the schema table. `at` throws for a name that is not listed, so a
  // new wrapper needs an entry here before it can be compared.
  static const std::map<std::string, std::function<std::unique_ptr<google::protobuf::Message>()>> classes = {
      {"protocol.Message", [] { return std::make_unique<::protocol::Message>(); }},
      {"protocol.RxMetadata", [] { return std::make_unique<::protocol::RxMetadata>(); }},
      {"protocol.TxConfiguration", [] { return std::make_unique<::protocol::TxConfiguration>(); }},
      {"protocol.ActivationMetadata", [] { return std::make_unique<::protocol::ActivationMetadata>(); }},
  };
  return classes.at(ours.Type().full_name)();
}

TEST(Protocol, AgreesWithProtoc) {
  for (const Golden& g : Goldens()) {
    SCOPED_TRACE(g.name);
    std::unique_ptr<codec::Message> ours = g.make();
    // RoundTrip returns an empty string when both sides agree; any other result is shown as the
    // failure.
    EXPECT_EQ(prototest::RoundTrip(*ours, *Theirs(*ours)), "");
  }
  // The seed is fixed, so each run tries the same messages and a failure can be repeated.
  std::mt19937_64 rng(20261221);
  for (const codec::MessageType* t :
       {&Message::Schema(), &RxMetadata::Schema(), &TxConfiguration::Schema(), &ActivationMetadata::Schema()}) {
    SCOPED_TRACE(t->full_name);
    // One protoc message serves all 200 rounds, while ours is made anew each time so that
    // Randomize starts from an unset wrapper.
    std::unique_ptr<google::protobuf::Message> theirs = Theirs(*t->make());
    for (int i = 0; i < 200; ++i) {
      std::unique_ptr<codec::Message> ours = t->make();
      prototest::Randomize(*ours, rng);
      // Stops at the first mismatch and prints the random message that caused it.
      ASSERT_EQ(prototest::RoundTrip(*ours, *theirs), "") << ours->String();
    }
  }
}

TEST(Protocol, ReadsProtocsMessages) {
  ::protocol::Message theirs;
  // The opposite direction: protoc does the encoding, so our decoder is checked against bytes that
  // our encoder had no part in.
  theirs.mutable_lorawan()->mutable_m_hdr()->set_m_type(::lorawan::CONFIRMED_UP);
  // The literal is read as a C string, so a zero byte among the four would cut it short.
  theirs.mutable_lorawan()->set_mic("\x01\x02\x03\x04");
  std::string bytes = theirs.SerializeAsString();
  Message ours;
  // The span only views `bytes`, which therefore has to live until Unmarshal returns.
  ASSERT_OK(ours.Unmarshal({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  ASSERT_NE(ours.GetLoRaWAN(), nullptr);
  EXPECT_EQ(ours.GetLoRaWAN()->GetMType(), lorawan::MType::CONFIRMED_UP);
  EXPECT_EQ(ours.GetLoRaWAN()->MIC, (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace vyn::protocol
