// Message <-> frame conversion against known frames, the MIC and payload
// cipher through the frame codec, the edge cases of the field mapping, and
// the data-rate conversions.
#include <gtest/gtest.h>

#include "api/protocol/lorawan/conversion.h"
#include "codec/prototest/differential.h"
#include "lorawan/join.h"
#include "lorawan/mac_payload.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol::lorawan {
namespace {

namespace frame = ::vyn::lorawan;
using prototest::Hex;
using prototest::ToHex;

// An uplink of device 49BE7DF1, FCnt 2, FPort 1, payload "test".
constexpr const char* kUplink = "40F17DBE4900020001954378762B11FF0D";
// These two keys belong to kUplink: the first verifies its MIC, the second deciphers its payload
// to "test".
const types::NwkSKey kNwkSKey = types::ParseNwkSKey("44024241ED4CE9A68C6A8BC055233FD3").value();
const types::AppSKey kAppSKey = types::ParseAppSKey("EC925802AE430CA77FD3DD73CB2CC588").value();

// A decoding error is recorded but does not stop the test, which goes on with whatever the frame
// then holds.
Message FromBytes(const std::string& hex) {
  frame::PHYPayload phy;
  EXPECT_OK(phy.UnmarshalBinary(Hex(hex)));
  return MessageFromPHYPayload(phy);
}

TEST(Conversion, KnownUplink) {
  Message m = FromBytes(kUplink);
  EXPECT_EQ(m.GetMType(), MType::UNCONFIRMED_UP);
  EXPECT_EQ(m.GetMajor(), Major::LORAWAN_R1);
  EXPECT_EQ(m.MIC, Hex("2B11FF0D"));
  ASSERT_NE(m.GetMACPayload(), nullptr);
  // Refers into `m`. The cipher methods replace only the payload bytes inside this record, so
  // their effect is visible through `p` below.
  const MACPayload& p = *m.GetMACPayload();
  // The frame carries the address in reverse as F1 7D BE 49 and the counter 2 as 02 00.
  EXPECT_EQ(p.FHDR.DevAddr.String(), "49BE7DF1");
  EXPECT_EQ(p.GetFCnt(), 2u);
  EXPECT_EQ(p.FPort, 1);
  EXPECT_EQ(p.FRMPayload, Hex("95437876"));

  // An empty error converts to false, so this expects the MIC to be valid.
  EXPECT_FALSE(m.ValidateMIC(kNwkSKey));
  ASSERT_FALSE(m.DecryptFRMPayload(kAppSKey));
  EXPECT_EQ(std::string(p.FRMPayload.begin(), p.FRMPayload.end()), "test");
  EXPECT_EQ(p.FPort, 1);
  // Deciphering leaves the MIC alone, so it still belongs to the enciphered payload and would not
  // validate now.
  EXPECT_EQ(m.MIC, Hex("2B11FF0D"));

  // And back: encipher, compute the MIC again, encode.
  ASSERT_FALSE(m.EncryptFRMPayload(kAppSKey));
  EXPECT_EQ(p.FRMPayload, Hex("95437876"));
  // Emptied so that the comparison below cannot pass on the old value.
  m.MIC.clear();
  ASSERT_FALSE(m.SetMIC(kNwkSKey));
  EXPECT_EQ(m.MIC, Hex("2B11FF0D"));
  EXPECT_EQ(ToHex(m.PHYPayloadBytes()), kUplink);
}

TEST(Conversion, BuiltUplinkMatchesKnownFrame) {
  Message m;
  MACPayload& p = m.InitUplink();
  p.FHDR.DevAddr = types::DevAddr({0x49, 0xBE, 0x7D, 0xF1});
  p.FHDR.FCnt = 2;
  p.FPort = 1;
  p.FRMPayload = {'t', 'e', 's', 't'};
  // Encipher before SetMIC, because the MIC is computed over the enciphered bytes; the other order
  // would not give the known frame.
  ASSERT_FALSE(m.EncryptFRMPayload(kAppSKey));
  ASSERT_FALSE(m.SetMIC(kNwkSKey));
  EXPECT_EQ(ToHex(m.PHYPayloadBytes()), kUplink);
}

TEST(Conversion, InvalidMIC) {
  Message m = FromBytes(kUplink);
  m.MIC = Hex("00000000");
  errors::Error err = m.ValidateMIC(kNwkSKey);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Uplink not valid: Invalid MIC");
  EXPECT_EQ(errors::GetErrType(err), "invalid argument");

  // Downlinks report the same argument.
  m.MHDR.MType = MType::UNCONFIRMED_DOWN;
  EXPECT_EQ(m.ValidateMIC(kNwkSKey).Text(), "Uplink not valid: Invalid MIC");
}

TEST(Conversion, MICAndCipherErrors) {
  // Holds no payload member, so the frame has nothing to sign. The MIC set here shows that a
  // failing SetMIC does not overwrite it.
  Message unset;
  unset.MIC = Hex("01020304");
  EXPECT_EQ(unset.SetMIC(kNwkSKey).Text(), "lorawan: MACPayload should not be empty");
  EXPECT_EQ(unset.MIC, Hex("01020304"));
  EXPECT_TRUE(unset.PHYPayloadBytes().empty());

  Message accept;
  accept.MHDR.MType = MType::JOIN_ACCEPT;
  // Enciphered bytes become a DataPayload in the frame, a kind for which the codec computes no MIC
  // here.
  accept.Payload.emplace<Message_JoinAcceptPayload>().JoinAcceptPayload.emplace().Encrypted = Hex("0102");
  accept.MIC = Hex("01020304");
  EXPECT_EQ(accept.SetMIC(kNwkSKey).Text(), "lorawan: MACPayload should be of type *MACPayload");
  EXPECT_EQ(accept.MIC, Hex("01020304"));

  Message request;
  request.Payload = Message_JoinRequestPayload{JoinRequestPayload()};
  EXPECT_EQ(request.EncryptFRMPayload(kAppSKey).Text(), "lorawan: MACPayload must be of type *MACPayload");
  EXPECT_EQ(unset.DecryptFRMPayload(kAppSKey).Text(), "lorawan: MACPayload must be of type *MACPayload");

  // An encoding error of the frame comes back unchanged.
  Message bad;
  MACPayload& p = bad.InitUplink();
  // The port is left at 0 while there is a payload, so the conversion sets an explicit port 0,
  // which the codec rejects together with commands in FOpts.
  p.FHDR.FOpts.push_back(MACCommand());
  p.FHDR.FOpts[0].CID = 3;
  p.FRMPayload = {1};
  EXPECT_EQ(bad.SetMIC(kNwkSKey).Text(), "lorawan: FPort must not be 0 when FOpts are set");
}

TEST(Conversion, CipherKeepsHeaderAndRestores) {
  Message m;
  MACPayload& p = m.InitDownlink();
  p.FHDR.DevAddr = types::DevAddr({1, 2, 3, 4});
  // 0x10002 needs more than 16 bits, so the header comparison below would notice a counter cut to
  // 2.
  p.FHDR.FCnt = 0x10002;
  p.FPort = 1;
  // 18 bytes, two more than one 16-byte AES block, so the keystream has to run into a second
  // block.
  p.FRMPayload = Hex("00112233445566778899AABBCCDDEEFF0011");
  m.MIC = Hex("AABBCCDD");
  // A separate copy, while `p` goes on following `m`.
  const Message before = m;
  ASSERT_FALSE(m.EncryptFRMPayload(kAppSKey));
  EXPECT_NE(p.FRMPayload, before.GetMACPayload()->FRMPayload);
  EXPECT_TRUE(p.FHDR.Equal(before.GetMACPayload()->FHDR));
  EXPECT_EQ(m.MIC, before.MIC);
  ASSERT_FALSE(m.DecryptFRMPayload(kAppSKey));
  EXPECT_TRUE(m.Equal(before));

  // Nothing to cipher.
  Message empty;
  empty.InitUplink().FPort = 1;
  Message copy = empty;
  ASSERT_FALSE(empty.EncryptFRMPayload(kAppSKey));
  EXPECT_TRUE(empty.Equal(copy));

  // Port 0: the bytes are ciphered and come back into FRMPayload, both ways.
  Message port0;
  port0.InitUplink().FRMPayload = Hex("0203");
  ASSERT_FALSE(port0.EncryptFRMPayload(kAppSKey));
  EXPECT_EQ(port0.GetMACPayload()->FRMPayload.size(), 2u);
  ASSERT_FALSE(port0.DecryptFRMPayload(kAppSKey));
  EXPECT_EQ(port0.GetMACPayload()->FRMPayload, Hex("0203"));
}

TEST(Conversion, PortAndPayloadMapping) {
  // `frame_port` without a value means no port byte at all, which differs from port 0. `items` is
  // the expected length of the frame's payload list.
  struct Case {
    int32_t fport;
    std::string payload;
    std::optional<uint8_t> frame_port;
    size_t items;
  };
  // 300 keeps its low 8 bits, 300 - 256 = 44. Ports 0 and -1 behave alike: no port without a
  // payload, port 0 with one.
  for (const Case& c : std::vector<Case>{
           {0, "", std::nullopt, 0}, {0, "0102", 0, 1}, {300, "", 44, 0}, {-1, "", std::nullopt, 0},
           {-1, "01", 0, 1}, {5, "010203", 5, 1}}) {
    SCOPED_TRACE(c.fport);
    Message_MACPayload member{MACPayload()};
    member.MACPayload->FPort = c.fport;
    member.MACPayload->FRMPayload = Hex(c.payload);
    std::unique_ptr<frame::Payload> p = member.Payload();
    auto* mac = dynamic_cast<frame::MACPayload*>(p.get());
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(mac->FPort, c.frame_port);
    ASSERT_EQ(mac->FRMPayload.size(), c.items);
    if (c.items) {
      EXPECT_EQ(mac->FRMPayload[0].As<frame::DataPayload>()->Bytes, Hex(c.payload));
    }
  }
  // Port 0 without payload ends after the frame header.
  Message m;
  m.InitUplink();
  // One MHDR byte, seven for address, control and counter, and four for the MIC; there is no port
  // byte.
  EXPECT_EQ(m.PHYPayloadBytes().size(), 1u + 7u + 4u);
}

TEST(Conversion, MemberWithoutRecordConvertsAsNoPayload) {
  // As on the wire, where such a member writes nothing.
  Message m;
  m.MHDR.MType = MType::UNCONFIRMED_UP;
  // The variant holds the MAC alternative, but the record inside it is absent.
  m.Payload = Message_MACPayload{};
  EXPECT_FALSE(m.PHYPayload().MACPayload);
  EXPECT_TRUE(m.PHYPayloadBytes().empty());
  EXPECT_EQ(m.SetMIC(kNwkSKey).Text(), "lorawan: MACPayload should not be empty");
  EXPECT_EQ(m.EncryptFRMPayload(kAppSKey).Text(), "lorawan: MACPayload must be of type *MACPayload");
}

TEST(Conversion, MICLength) {
  // Pairs of the message's MIC and the four bytes expected in the frame: short ones are padded
  // with zeros, long ones cut.
  for (const auto& [mic, frame_mic] : std::vector<std::pair<std::string, std::string>>{
           {"AABB", "AABB0000"}, {"010203040506", "01020304"}, {"", "00000000"}}) {
    Message m;
    m.InitUplink();
    m.MIC = Hex(mic);
    const frame::MIC got = m.PHYPayload().MIC;
    EXPECT_EQ(ToHex(Bytes(got.bytes.begin(), got.bytes.end())), frame_mic);
  }
  frame::PHYPayload phy;
  // MType 6 selects no payload member, so the variant stays at index 0, its empty alternative,
  // while the MIC is still copied.
  phy.MHDR.MType = 6;
  Message m = MessageFromPHYPayload(phy);
  EXPECT_EQ(m.MIC.size(), 4u);
  EXPECT_EQ(m.Payload.index(), 0u);
}

TEST(Conversion, CommandsRoundTrip) {
  Message m;
  // Equality after the round trip needs values that the frame can hold: a CID and port within 8
  // bits, a port above 0 and a MIC of exactly four bytes.
  MACPayload& p = m.InitUplink();
  p.FPort = 5;
  p.FRMPayload = Hex("010203");
  p.FHDR.FOpts.push_back(MACCommand());
  p.FHDR.FOpts[0].CID = 3;
  p.FHDR.FOpts[0].Payload = Hex("07");
  p.FHDR.FCtrl.ADR = p.FHDR.FCtrl.Ack = true;
  m.MIC = Hex("01020304");
  EXPECT_TRUE(MessageFromPHYPayload(m.PHYPayload()).Equal(m));

  MACCommand wide;
  // 259 is 256 + 3, so the frame keeps CID 3.
  wide.CID = 259;
  EXPECT_EQ(static_cast<uint8_t>(wide.ToMACCommand().CID), 3);
  // A command without a payload object gives empty bytes, not an error.
  EXPECT_TRUE(MACCommandFromMACCommand(frame::MACCommand(frame::CID(6))).Payload.empty());
}

TEST(Conversion, FramePayloadKinds) {
  // A data MType whose payload is of another kind gives an empty MACPayload.
  frame::PHYPayload phy;
  phy.MHDR.MType = 2;
  // MType 2 asks for a MAC payload but finds plain bytes; the member is still set, with an empty
  // record.
  phy.MACPayload = std::make_unique<frame::DataPayload>(Hex("01"));
  Message m = MessageFromPHYPayload(phy);
  ASSERT_NE(m.GetMACPayload(), nullptr);
  EXPECT_TRUE(m.GetMACPayload()->Equal(MACPayload()));

  // Two items cannot become the message's one byte string, so neither is taken. The same object
  // then serves as a wrong kind for the join-request conversion.
  frame::MACPayload two;
  two.FPort = 1;
  two.FRMPayload.emplace_back(std::make_unique<frame::DataPayload>(Hex("01")));
  two.FRMPayload.emplace_back(std::make_unique<frame::DataPayload>(Hex("02")));
  EXPECT_TRUE(MACPayloadFromPayload(&two).FRMPayload.empty());
  EXPECT_TRUE(JoinRequestPayloadFromPayload(&two).Equal(JoinRequestPayload()));
  EXPECT_TRUE(JoinAcceptPayloadFromPayload(nullptr).Equal(JoinAcceptPayload()));
}

TEST(Conversion, JoinRequest) {
  Message m;
  JoinRequestPayload& j = m.Payload.emplace<Message_JoinRequestPayload>().JoinRequestPayload.emplace();
  j.AppEUI = types::ParseAppEUI("0102030405060708").value();
  j.DevEUI = types::ParseDevEUI("1112131415161718").value();
  j.DevNonce = types::DevNonce({0xAA, 0xBB});
  ASSERT_FALSE(m.SetMIC(kNwkSKey));
  Bytes bytes = m.PHYPayloadBytes();
  // One MHDR byte, 8 + 8 for the two EUIs, 2 for the nonce and 4 for the MIC.
  ASSERT_EQ(bytes.size(), 23u);
  // Leaves out the MIC. Each identifier is reversed separately; their order in the frame stays
  // AppEUI, DevEUI, DevNonce.
  EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + 19)), "00" "0807060504030201" "1817161514131211" "BBAA");
  Message back = FromBytes(ToHex(bytes));
  EXPECT_TRUE(back.Equal(m));
  EXPECT_FALSE(back.ValidateMIC(kNwkSKey));
}

TEST(Conversion, JoinAccept) {
  // Twelve bytes is the length of a join-accept without channel list, so they are also read as
  // clear fields: 3 for AppNonce, 3 for NetID and 4 for DevAddr, each reversed, then 0x0B for the
  // downlink settings and 0x0C for the delay. The settings byte splits into offset 0 and data rate
  // 11.
  frame::DataPayload twelve(Hex("0102030405060708090A0B0C"));
  JoinAcceptPayload j = JoinAcceptPayloadFromPayload(&twelve);
  EXPECT_EQ(j.Encrypted, twelve.Bytes);
  EXPECT_EQ(j.AppNonce.String(), "030201");
  EXPECT_EQ(j.NetID.String(), "060504");
  EXPECT_EQ(j.DevAddr.String(), "0A090807");
  EXPECT_EQ(j.GetRx1DROffset(), 0u);
  EXPECT_EQ(j.GetRx2DR(), 11u);
  EXPECT_EQ(j.RxDelay, 12u);

  // Sixteen bytes cannot be read as clear fields, so only Encrypted is filled. Clearing it below
  // lets one comparison check that the rest is zero.
  frame::DataPayload sixteen(Bytes(16, 0x5A));
  JoinAcceptPayload s = JoinAcceptPayloadFromPayload(&sixteen);
  EXPECT_EQ(s.Encrypted, sixteen.Bytes);
  s.Encrypted.clear();
  EXPECT_TRUE(s.Equal(JoinAcceptPayload()));

  // Enciphered bytes pass unchanged both ways.
  Message m;
  m.MHDR.MType = MType::JOIN_ACCEPT;
  JoinAcceptPayload& e = m.Payload.emplace<Message_JoinAcceptPayload>().JoinAcceptPayload.emplace();
  e.Encrypted = Bytes(16, 0x11);
  // Set beside the enciphered bytes to show that these win: the frame gets a DataPayload and the
  // NetID does not travel.
  e.NetID = types::NetID({1, 2, 3});
  frame::PHYPayload phy = m.PHYPayload();
  ASSERT_NE(phy.MACPayload.As<frame::DataPayload>(), nullptr);
  EXPECT_EQ(phy.MACPayload.As<frame::DataPayload>()->Bytes, e.Encrypted);
  EXPECT_EQ(MessageFromPHYPayload(phy).GetJoinAcceptPayload()->Encrypted, e.Encrypted);

  // The channel list goes across only with exactly five frequencies.
  e.Encrypted.clear();
  e.CFList.emplace().Freq = {867100000, 867300000, 867500000, 867700000};
  // Four frequencies are one too few, so the whole list is dropped without an error.
  EXPECT_FALSE(m.PHYPayload().MACPayload.As<frame::JoinAcceptPayload>()->CFList);
  e.CFList->Freq.push_back(867900000);
  // Kept in a variable because `clear` points into it; a temporary frame would be gone by the next
  // statement.
  const frame::PHYPayload with_list = m.PHYPayload();
  auto* clear = with_list.MACPayload.As<frame::JoinAcceptPayload>();
  ASSERT_TRUE(clear->CFList);
  EXPECT_EQ((*clear->CFList)[4], 867900000u);
  JoinAcceptPayload back = JoinAcceptPayloadFromPayload(clear);
  EXPECT_TRUE(back.Equal(e));
}

TEST(Conversion, InitAndConfirmed) {
  Message m;
  // The message starts with another member and a different Major, so the checks show that
  // InitUplink overwrites both.
  m.Payload = Message_JoinRequestPayload{JoinRequestPayload()};
  m.MHDR.Major = static_cast<Major>(1);
  MACPayload& p = m.InitUplink();
  // The returned reference is the stored record itself, so writing through it changes the message.
  EXPECT_EQ(m.GetMACPayload(), &p);
  EXPECT_TRUE(p.Equal(MACPayload()));
  EXPECT_EQ(m.GetMType(), MType::UNCONFIRMED_UP);
  EXPECT_EQ(m.GetMajor(), Major::LORAWAN_R1);
  EXPECT_EQ(m.MIC, Hex("00000000"));
  // This replaces the payload and destroys the record behind `p`, which must not be used
  // afterwards.
  m.InitDownlink();
  EXPECT_EQ(m.GetMType(), MType::UNCONFIRMED_DOWN);
  // Of the types 0 to 5 only 4 and 5, the confirmed uplink and downlink, may report true.
  for (int t = 0; t <= 5; ++t) {
    m.MHDR.MType = static_cast<MType>(t);
    EXPECT_EQ(m.IsConfirmed(), t >= 4) << t;
  }
}

TEST(DataRate, GetLoRaWANDataRate) {
  struct Case {
    Modulation modulation;
    std::string data_rate;
    uint32_t bit_rate;
    band::DataRate want;
    std::string err;
  };
  // LORA finds the pattern even inside other text and fails without it, though the returned rate
  // still names the modulation. FSK ignores the text and takes the bit rate. An unknown modulation
  // gives an empty rate and no error.
  for (const Case& c : std::vector<Case>{
           {Modulation::LORA, "SF7BW125", 0, {"LORA", 7, 125, 0}, ""},
           {Modulation::LORA, "", 0, {"LORA", 0, 0, 0}, "vyn/core: Invalid DataRate"},
           {Modulation::LORA, "xxSF12BW500yy", 0, {"LORA", 12, 500, 0}, ""},
           {Modulation::FSK, "SF7BW125", 50000, {"FSK", 0, 0, 50000}, ""},
           {static_cast<Modulation>(2), "SF7BW125", 50000, {}, ""}}) {
    SCOPED_TRACE(c.data_rate);
    Metadata m;
    m.Modulation = c.modulation;
    m.DataRate = c.data_rate;
    m.BitRate = c.bit_rate;
    auto [rate, err] = m.GetLoRaWANDataRate();
    EXPECT_EQ(rate, c.want);
    EXPECT_EQ(err ? err.Text() : "", c.err);
  }
}

TEST(DataRate, SetDataRate) {
  TxConfiguration tx;
  // Set beforehand to show that a LORA rate leaves BitRate alone. In the same way the FSK rate
  // below leaves the old DataRate text in place, so Modulation decides which of the two fields
  // counts.
  tx.BitRate = 7;
  EXPECT_FALSE(tx.SetDataRate({"LORA", 7, 125, 0}));
  EXPECT_EQ(tx.Modulation, Modulation::LORA);
  EXPECT_EQ(tx.DataRate, "SF7BW125");
  EXPECT_EQ(tx.BitRate, 7u);
  EXPECT_FALSE(tx.SetDataRate({"FSK", 0, 0, 50000}));
  EXPECT_EQ(tx.Modulation, Modulation::FSK);
  EXPECT_EQ(tx.BitRate, 50000u);
  EXPECT_EQ(tx.DataRate, "SF7BW125");
  TxConfiguration before = tx;
  // The modulation name is matched by case. An unknown name, like an empty one, reports no error
  // and changes nothing.
  EXPECT_FALSE(tx.SetDataRate({"lora", 8, 250, 0}));
  EXPECT_FALSE(tx.SetDataRate({"", 8, 250, 0}));
  EXPECT_TRUE(tx.Equal(before));
}

}  // namespace
}  // namespace vyn::protocol::lorawan
