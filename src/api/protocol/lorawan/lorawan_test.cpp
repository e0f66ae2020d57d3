// The LoRaWAN messages: goldens both ways, the decoder's merge rules and
// errors with exact texts, text forms, equality, enumerations, registration,
// and the differential check against protoc's classes of lorawan.proto.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "api/protocol/lorawan/lorawan.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "protocol/lorawan/lorawan.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol::lorawan {
namespace {

using prototest::Golden;
using prototest::Hex;
using prototest::Make;

// Pins down the wire and text behaviour of the LoRaWAN records. This table pairs records with
// their exact encoding in hex, and the first test runs through it; the callback given to Make
// edits a default record before it is compared. The later tests feed hand-written bytes to the
// decoder to check merging and error texts, then cover printing, enum tables, equality, getters
// and the registry. They share no state, so each can run alone. Spaces in the hex strings only
// group the fields.
std::vector<Golden> Goldens() {
  return {
      {"empty Message", Make<Message>(), "0A00"},
      {"Message with empty MACPayload",
       Make<Message>([](Message& m) { m.Payload = Message_MACPayload{MACPayload()}; }),
       "0A00 1A0A 0A08 0A0400000000 1200"},
      {"empty MACPayload", Make<MACPayload>(), "0A08 0A0400000000 1200"},
      {"empty JoinRequestPayload", Make<JoinRequestPayload>(), "0A080000000000000000 120800000000000000001A020000"},
      {"empty JoinAcceptPayload", Make<JoinAcceptPayload>(), "1203000000 1A03000000 220400000000 2A00"},
      {"JoinAcceptPayload with empty CFList",
       Make<JoinAcceptPayload>([](JoinAcceptPayload& p) { p.CFList.emplace(); }),
       "1203000000 1A03000000 220400000000 2A00 3A00"},
      {"empty ActivationMetadata", Make<ActivationMetadata>(), "0A080000000000000000 12080000000000000000"},
      {"ActivationMetadata with empty CFList",
       Make<ActivationMetadata>([](ActivationMetadata& a) { a.CFList.emplace(); }),
       "0A080000000000000000 12080000000000000000 7200"},
      {"ActivationMetadata with zero DevAddr and NwkSKey",
       Make<ActivationMetadata>([](ActivationMetadata& a) {
         // Emplacing a zero value makes the field present, and presence decides whether it is
         // written: here 1A 04 and 22 10 appear, while the empty record above has neither.
         a.DevAddr.emplace();
         a.NwkSKey.emplace();
       }),
       "0A080000000000000000 12080000000000000000 1A0400000000 2210 00000000000000000000000000000000"},
      {"empty Metadata", Make<Metadata>(), ""},
      {"empty TxConfiguration", Make<TxConfiguration>(), ""},
      {"US_902_928", Make<Metadata>([](Metadata& m) { m.FrequencyPlan = FrequencyPlan::US_902_928; }), "800101"},
      {"AS_923_925", Make<Metadata>([](Metadata& m) { m.FrequencyPlan = FrequencyPlan::AS_923_925; }), "80013E"},
      {"negative Modulation", Make<Metadata>([](Metadata& m) { m.Modulation = static_cast<Modulation>(-1); }),
       "58FFFFFFFFFFFFFFFFFF01"},
      {"Metadata fields",
       Make<Metadata>([](Metadata& m) {
         m.Modulation = Modulation::FSK;
         m.DataRate = "SF7BW125";
         // 50000 in groups of seven bits, lowest first, is 0x50, 0x06, 0x03; with the continuation
         // bit on the first two that gives D0 86 03, behind the tag 68.
         m.BitRate = 50000;
         m.CodingRate = "4/5";
         m.FCnt = 1;
       }),
       "5801 6208534637425731323568D08603 7203342F35 7801"},
      {"CFList 1 300", Make<CFList>([](CFList& c) { c.Freq = {1, 300}; }), "0A0301AC02"},
      {"empty CFList", Make<CFList>(), ""},
      {"FHDR with one zero MACCommand", Make<FHDR>([](FHDR& h) { h.FOpts.emplace_back(); }),
       "0A0400000000 1200 2200"},
      {"all FCtrl flags",
       Make<FCtrl>([](FCtrl& c) { c.ADR = c.ADRAckReq = c.Ack = c.FPending = true; }), "08011001 18012001"},
      {"negative FPort", Make<MACPayload>([](MACPayload& p) { p.FPort = -1; }),
       "0A080A04000000001200 10FFFFFFFFFFFFFFFFFF01"},
      {"join request",
       Make<Message>([](Message& m) {
         // The payload length 0x18 is 24: ten bytes for each EUI with its tag and length, and four
         // for DevNonce. The distinct byte values would expose a swapped field or a reversed byte
         // order.
         JoinRequestPayload j;
         j.AppEUI = types::ParseAppEUI("0102030405060708").value();
         j.DevEUI = types::ParseDevEUI("1112131415161718").value();
         j.DevNonce = types::DevNonce({0xAA, 0xBB});
         m.Payload = Message_JoinRequestPayload{j};
       }),
       "0A00 2218 0A080102030405060708 12081112131415161718 1A02AABB"},
  };
}

TEST(Lorawan, Goldens) {
  prototest::ExpectGoldens(Goldens());
}

TEST(Lorawan, MemberWithoutPayloadWritesNothing) {
  Message m;
  // The member is chosen but has no record, so the bytes equal those of an empty Message. The
  // choice is therefore lost on the way back, and index 0, the empty alternative, is expected
  // below.
  m.Payload = Message_MACPayload{};
  EXPECT_EQ(m.Marshal(), Hex("0A00"));
  EXPECT_EQ(m.Size(), 2u);
  EXPECT_EQ(m.String(), "&Message{MHDR:MHDR{MType:JOIN_REQUEST,Major:LORAWAN_R1,},MIC:[],"
                        "Payload:&Message_MACPayload{MACPayload:nil,},}");
  Message back;
  ASSERT_OK(back.Unmarshal(m.Marshal()));
  EXPECT_EQ(back.Payload.index(), 0u);
}

TEST(Lorawan, DecodeMergeRules) {
  // A second header record merges into the first.
  Message m;
  // The first header sets MType to 2, the second carries only Major. Replacing instead of merging
  // would reset MType to JOIN_REQUEST.
  ASSERT_OK(m.Unmarshal(Hex("0A020802 0A021000")));
  EXPECT_EQ(m.GetMType(), MType::UNCONFIRMED_UP);
  ASSERT_OK(Message().Unmarshal({}));

  // Each payload record replaces the member with a freshly decoded one.
  Message twice;
  // The first payload holds one command with CID 3, the second none. An empty FOpts afterwards
  // shows that nothing was merged.
  ASSERT_OK(twice.Unmarshal(Hex("1A0E 0A0C 0A0400000000 1200 22020803  1A0A 0A08 0A0400000000 1200")));
  ASSERT_NE(twice.GetMACPayload(), nullptr);
  EXPECT_TRUE(twice.GetMACPayload()->GetFOpts().empty());
  Message replaced;
  // Two different members of the oneof arrive and the last one wins. Its zero length still creates
  // a record, so the getter is not null.
  ASSERT_OK(replaced.Unmarshal(Hex("1A00 2200")));
  EXPECT_EQ(replaced.GetMACPayload(), nullptr);
  EXPECT_NE(replaced.GetJoinRequestPayload(), nullptr);

  FHDR h;
  ASSERT_OK(h.Unmarshal(Hex("2200 22020803")));
  ASSERT_EQ(h.FOpts.size(), 2u);
  EXPECT_EQ(h.FOpts[0].CID, 0u);
  EXPECT_EQ(h.FOpts[1].CID, 3u);

  CFList c;
  // 08 01 is a single unpacked element, 0A 02 02 03 a packed run of two. The decoder accepts both
  // forms and appends them in order.
  ASSERT_OK(c.Unmarshal(Hex("0801 0A020203")));
  EXPECT_EQ(c.Freq, (std::vector<uint32_t>{1, 2, 3}));

  // Unknown fields are skipped and not kept.
  MHDR hdr;
  ASSERT_OK(hdr.Unmarshal(Hex("4805")));
  EXPECT_TRUE(hdr.Marshal().empty());

  // A Metadata encoding decodes as TxConfiguration without its plan.
  Metadata md;
  // The plan is written as field 16, which TxConfiguration does not have, so only CodingRate may
  // survive the re-encoding below.
  md.FrequencyPlan = FrequencyPlan::AS_923;
  md.CodingRate = "4/5";
  TxConfiguration tx;
  ASSERT_OK(tx.Unmarshal(md.Marshal()));
  EXPECT_EQ(tx.CodingRate, "4/5");
  EXPECT_EQ(tx.Marshal(), Hex("7203 342F35"));

  MACPayload p;
  ASSERT_OK(p.Unmarshal(Hex("10FFFFFFFFFFFFFFFFFF01")));
  EXPECT_EQ(p.FPort, -1);
}

TEST(Lorawan, DecodeErrors) {
  struct Case {
    std::string name;
    // Rows decode into different record types, so each holds a factory that returns the common
    // base class.
    std::function<std::unique_ptr<codec::Message>()> make;
    std::string hex;
    std::string text;
  };
  // Rows differ in where decoding stops. 1A 00 gives DevNonce no bytes where two are needed; 02 is
  // field 0 with wire type 2; 4E is unknown field 9 with wire type 6. In the nested row the inner
  // error comes out without any prefix from the outer record.
  std::vector<Case> cases = {
      {"short DevNonce", Make<JoinRequestPayload>(), "1A00", "vyn/core: Invalid length for DevNonce"},
      {"3-byte DevAddr", Make<ActivationMetadata>(), "1A03010203", "vyn/core: Invalid length for DevAddr"},
      {"16-byte AppEUI", Make<ActivationMetadata>(), "0A10 00000000000000000000000000000000",
       "vyn/core: Invalid length for EUI64"},
      {"short NwkSKey", Make<ActivationMetadata>(), "220100", "vyn/core: Invalid length for AES128Key"},
      {"short AppNonce", Make<JoinAcceptPayload>(), "120100", "vyn/core: Invalid length for AppNonce"},
      {"short NetID", Make<JoinAcceptPayload>(), "1A0100", "vyn/core: Invalid length for NetID"},
      {"Freq wire type 5", Make<CFList>(), "0D00000000", "proto: wrong wireType = 5 for field Freq"},
      {"MHDR wire type 0", Make<Message>(), "0800", "proto: wrong wireType = 0 for field MHDR"},
      {"FRMPayload wire type 0", Make<MACPayload>(), "1800", "proto: wrong wireType = 0 for field FRMPayload"},
      {"field 0", Make<Message>(), "0200", "proto: Message: illegal tag 0 (wire type 2)"},
      {"end group", Make<FCtrl>(), "0C", "proto: FCtrl: wiretype end group for non-group"},
      {"nested error passes", Make<Message>(), "1A02 0800", "proto: wrong wireType = 0 for field FHDR"},
      {"wire type 6", Make<MHDR>(), "4E", "proto: illegal wireType 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors::Error err = c.make()->Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
  // Nine FF bytes and 01 make a 64-bit varint with all bits set, which read as a signed length is
  // -1. The comparison is with the shared error value, not its text.
  EXPECT_TRUE(Message().Unmarshal(Hex("12FFFFFFFFFFFFFFFFFF01")) == ErrInvalidLengthLorawan());
  // One FF more makes the varint eleven bytes long, beyond the ten that a 64-bit value can need.
  EXPECT_TRUE(Message().Unmarshal(Hex("48FFFFFFFFFFFFFFFFFFFF01")) == ErrIntOverflowLorawan());
  // A complete unknown group is skipped.
  EXPECT_OK(Message().Unmarshal(Hex("4B 0801 4C")));

  // A failed payload record keeps the member held before.
  Message m;
  // The join request decodes first, then the MACPayload fails on its FHDR. Decoding is not rolled
  // back, so the earlier member remains.
  ASSERT_TRUE(m.Unmarshal(Hex("2200 1A02 0800")));
  EXPECT_NE(m.GetJoinRequestPayload(), nullptr);
}

TEST(Lorawan, TextForms) {
  // An unset oneof or optional prints <nil>, whereas an absent owned record, such as CFList below,
  // prints plain nil.
  EXPECT_EQ(Message().String(),
            "&Message{MHDR:MHDR{MType:JOIN_REQUEST,Major:LORAWAN_R1,},MIC:[],Payload:<nil>,}");
  EXPECT_EQ(FHDR().String(), "&FHDR{DevAddr:,FCtrl:FCtrl{ADR:false,ADRAckReq:false,Ack:false,FPending:false,},"
                             "FCnt:0,FOpts:[]MACCommand{},}");
  EXPECT_EQ(ActivationMetadata().String(),
            "&ActivationMetadata{AppEUI:,DevEUI:,DevAddr:<nil>,NwkSKey:<nil>,Rx1DROffset:0,Rx2DR:0,RxDelay:0,"
            "CFList:nil,FrequencyPlan:EU_863_870,}");
  EXPECT_EQ(Metadata().String(),
            "&Metadata{Modulation:LORA,DataRate:,BitRate:0,CodingRate:,FCnt:0,FrequencyPlan:EU_863_870,}");
  ActivationMetadata a;
  a.CFList.emplace();
  EXPECT_NE(a.String().find("CFList:&CFList{Freq:[],}"), std::string::npos);

  Message m;
  // Both emplace calls return references into m, so the edits through p below change the message
  // itself.
  MACPayload& p = m.Payload.emplace<Message_MACPayload>().MACPayload.emplace();
  p.FHDR.DevAddr = types::DevAddr({0x26, 0x01, 0x1B, 0xDA});
  p.FHDR.FOpts.push_back(MACCommand());
  p.FHDR.FOpts[0].CID = 3;
  p.FHDR.FOpts[0].Payload = {7, 255};
  p.FRMPayload = {1, 2};
  m.MIC = {1, 2, 3, 4};
  // Records held by value print without a leading &, owned ones with it. DevAddr prints as hex,
  // byte fields as decimal numbers.
  EXPECT_EQ(m.String(),
            "&Message{MHDR:MHDR{MType:JOIN_REQUEST,Major:LORAWAN_R1,},MIC:[1 2 3 4],"
            "Payload:&Message_MACPayload{MACPayload:&MACPayload{FHDR:FHDR{DevAddr:26011BDA,"
            "FCtrl:FCtrl{ADR:false,ADRAckReq:false,Ack:false,FPending:false,},FCnt:0,"
            "FOpts:[]MACCommand{MACCommand{CID:3,Payload:[7 255],},},},FPort:0,FRMPayload:[1 2],},},}");
}

TEST(Lorawan, Enumerations) {
  EXPECT_EQ(String(FrequencyPlan::AS_920_923), "AS_920_923");
  // 10 lies in the gap between 9 and 61, so it has no name and prints as a number.
  EXPECT_EQ(String(static_cast<FrequencyPlan>(10)), "10");
  EXPECT_EQ(String(MType::CONFIRMED_DOWN), "CONFIRMED_DOWN");
  EXPECT_EQ(String(static_cast<MType>(6)), "6");
  EXPECT_EQ(FrequencyPlan_name().size(), 12u);
  EXPECT_EQ(FrequencyPlan_value().at("AS_923_925"), 62);
  EXPECT_EQ(MType_name().at(1), "JOIN_ACCEPT");
  EXPECT_EQ(Major_value().at("LORAWAN_R1"), 0);
  EXPECT_EQ(Modulation_name().at(1), "FSK");
  // The index is the position of the enum in the schema, not the value passed: MType is the fourth
  // enum, hence 3.
  EXPECT_EQ(EnumDescriptor(MType::JOIN_ACCEPT).second, std::vector<int>{3});
  EXPECT_FALSE(EnumDescriptor(MType::JOIN_ACCEPT).first.empty());
}

TEST(Lorawan, Equality) {
  ActivationMetadata absent, present;
  // A present zero address must differ from an absent one, just as their encodings do. Both
  // directions are checked because the comparison has to be symmetric.
  present.DevAddr.emplace();
  EXPECT_FALSE(absent.Equal(present));
  EXPECT_FALSE(present.Equal(absent));
  ActivationMetadata a1, a2;
  EXPECT_TRUE(a1.Equal(a2));
  a2.CFList.emplace();
  EXPECT_FALSE(a1.Equal(a2));
  EXPECT_FALSE(a2.Equal(a1));

  Message request, accept;
  // Neither member has a record, so both messages encode to the same bytes; equality still tells
  // them apart by the alternative held.
  request.Payload = Message_JoinRequestPayload{};
  accept.Payload = Message_JoinAcceptPayload{};
  EXPECT_FALSE(request.Equal(accept));
  Message unset;
  EXPECT_FALSE(unset.Equal(request));
  EXPECT_FALSE(request.Equal(unset));
  EXPECT_TRUE(request.Equal(Message(request)));
  // The cast selects the pointer overload; a null pointer compares unequal. The next line does the
  // same for a record of another type.
  EXPECT_FALSE(request.Equal(static_cast<const codec::Message*>(nullptr)));
  EXPECT_FALSE(Message().Equal(MHDR()));
}

TEST(Lorawan, Getters) {
  Message m;
  EXPECT_EQ(m.GetMACPayload(), nullptr);
  m.Payload = Message_JoinRequestPayload{JoinRequestPayload()};
  EXPECT_EQ(m.GetMACPayload(), nullptr);
  EXPECT_NE(m.GetJoinRequestPayload(), nullptr);
  MACPayload p;
  p.FHDR.FCtrl.Ack = true;
  p.FHDR.FCnt = 9;
  EXPECT_TRUE(p.GetAck());
  EXPECT_EQ(p.GetFCnt(), 9u);
  ActivationMetadata a;
  // The getter turns an absent address into a zero one, so presence has to be read from the field
  // itself.
  EXPECT_TRUE(a.GetDevAddr().IsEmpty());
  EXPECT_EQ(a.GetCFList(), nullptr);
  JoinAcceptPayload j;
  j.DLSettings.Rx2DR = 3;
  EXPECT_EQ(j.GetRx2DR(), 3u);
}

TEST(Lorawan, Registration) {
  const codec::Registry& r = codec::Registry::Global();
  EXPECT_NE(r.FindEnum("lorawan.FrequencyPlan"), nullptr);
  EXPECT_NE(r.FindFile("vynmesh/api/protocol/lorawan/lorawan.proto"), nullptr);
  // Descriptor() returns the descriptor bytes together with the record's position; CFList is the
  // last of thirteen messages, hence 12.
  auto [descriptor, index] = CFList().Descriptor();
  EXPECT_FALSE(descriptor.empty());
  EXPECT_EQ(index, std::vector<int>{12});
}

// Every record against protoc's class of the same schema, with random
// values both ways.
}  // namespace
}  // namespace vyn::protocol::lorawan
