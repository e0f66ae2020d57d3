// Binary, text and JSON forms of whole frames and their parts.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lorawan/mac_payloads.h"
#include "lorawan/phy_payload.h"
#include "lorawan/test_helpers.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

using testing::CapturedWarnings;
using testing::Hex;

// Splits into header 40, address F17DBE49 in air order, FCtrl 00, counter 0200, FPort 01, payload
// 95437876 and MIC 2B11FF0D, 17 bytes in all.
constexpr const char* kUplink = "40F17DBE4900020001954378762B11FF0D";

// A decoding failure is recorded without stopping the test, so the caller still receives the
// frame, possibly incomplete.
PHYPayload Decode(std::string_view hex) {
  PHYPayload frame;
  Error err = frame.UnmarshalBinary(Hex(hex));
  EXPECT_FALSE(err) << err.Text();
  return frame;
}

TEST(PHYPayload, DecodesTheUplinkAndEncodesItBack) {
  PHYPayload frame = Decode(kUplink);
  EXPECT_EQ(frame.MHDR.MType, UnconfirmedDataUp);
  EXPECT_EQ(frame.MHDR.Major, LoRaWANR1);
  auto* mac = frame.MACPayload.As<MACPayload>();
  ASSERT_NE(mac, nullptr);
  // The address and counter are turned around from air order, while the payload and the MIC keep
  // theirs.
  EXPECT_EQ(mac->FHDR.DevAddr.String(), "49be7df1");
  EXPECT_EQ(mac->FHDR.FCnt, 2u);
  EXPECT_TRUE(mac->FHDR.FOpts.empty());
  EXPECT_EQ(mac->FPort, 1);
  ASSERT_EQ(mac->FRMPayload.size(), 1u);
  EXPECT_EQ(mac->FRMPayload[0].As<DataPayload>()->Bytes, Hex("95437876"));
  EXPECT_EQ(frame.MIC.String(), "2b11ff0d");
  EXPECT_EQ(*frame.MarshalBinary(), Hex(kUplink));
}

// The first inputs are cut by length: 4 bytes are below the frame minimum, and 5 bytes leave
// nothing between the header byte and the 4-byte MIC. The same empty body then fails differently
// for a data frame (40) and a join-request (00).
TEST(PHYPayload, DecodingErrors) {
  struct Case {
    const char* hex;
    const char* error;
  };
  const Case cases[] = {
      {"01020304", "lorawan: at least 5 bytes needed to decode PHYPayload"},
      {"4001020304", "lorawan: at least 7 bytes needed to decode FHDR"},
      {"0001020304", "lorawan: 18 bytes of data are expected"},
      // FCtrl announces 5 option bytes in a 9-byte MACPayload.
      {"40 01020304 05 0000 0102 00000000", "lorawan: not enough bytes to decode FHDR"},
      // Downlink LinkCheckAns announcing 2 payload bytes with only 1 present.
      {"60 01020304 02 0000 0205 00000000", "lorawan: not enough remaining bytes"},
      // Payload bytes after FPort 0 while options are set.
      {"40 01020304 01 0000 02 00 AA 00000000", "lorawan: FPort must not be 0 when FOpts are set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    PHYPayload frame;
    // A known MIC is set beforehand so that the last check can show a failed decode does not
    // overwrite it.
    frame.MIC.bytes = {1, 2, 3, 4};
    Error err = frame.UnmarshalBinary(Hex(c.hex));
    EXPECT_EQ(err.Text(), c.error);
    EXPECT_EQ(frame.MIC.String(), "01020304");  // left as it was
  }
}

// The type sits in the top three bits of the first byte: 0x20 is 1, a join-accept, whose body is
// kept as raw bytes. Here that body is empty, since all 4 bytes after the header are the MIC.
TEST(PHYPayload, PayloadKindFollowsTheMessageType) {
  PHYPayload accept = Decode("2001020304");
  auto* data = accept.MACPayload.As<DataPayload>();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->Bytes.empty());
  EXPECT_EQ(accept.MIC.String(), "01020304");

  // The body is 8 + 8 + 2 bytes, each field least significant byte first, so 3412 reads as nonce
  // 1234.
  PHYPayload request = Decode("00 0807060504030201 1112131415161718 3412 AABBCCDD");
  auto* join = request.MACPayload.As<JoinRequestPayload>();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->AppEUI.String(), "0102030405060708");
  EXPECT_EQ(join->DevEUI.String(), "1817161514131211");
  EXPECT_EQ(join->DevNonce.String(), "1234");

  // RFU and Proprietary frames count as downlink data frames.
  PHYPayload rfu = Decode("C0 01020304 00 0000 00000000");
  // 0xC0 has type 6 in its top bits, and it decodes to the same MACPayload as a data frame.
  EXPECT_NE(rfu.MACPayload.As<MACPayload>(), nullptr);
}

// 0x9C is 100 111 00 in bits: type 4, three reserved bits, major 0. Encoding writes the reserved
// bits as zero, which gives 0x80.
TEST(MHDR, DropsTheRFUBits) {
  MHDR mhdr;
  ASSERT_OK(mhdr.UnmarshalBinary(Hex("9C")));
  EXPECT_EQ(mhdr.MType, ConfirmedDataUp);
  EXPECT_EQ(mhdr.Major, LoRaWANR1);
  EXPECT_EQ(*mhdr.MarshalBinary(), Hex("80"));
  EXPECT_EQ(mhdr.UnmarshalBinary(Hex("8080")).Text(), "lorawan: 1 byte of data is expected");
  EXPECT_EQ(MType(9).String(), "MType(9)");
  EXPECT_EQ(MType(5).String(), "ConfirmedDataDown");
  EXPECT_EQ(Major(1).String(), "Major(1)");
  EXPECT_EQ(*Major(0).MarshalText(), "LoRaWANR1");
}

// Just the low 16 bits of the counter are sent, so 0x00012345 goes out as 4523 and comes back as
// 0x2345. The control byte A0 is ADR (0x80) plus ACK (0x20).
TEST(FHDR, AddressAndCounterTravelLeastSignificantFirst) {
  FHDR header;
  header.DevAddr.bytes = {0x01, 0x02, 0x03, 0x04};
  header.FCnt = 0x00012345;
  header.FCtrl.ADR = true;
  header.FCtrl.ACK = true;
  EXPECT_EQ(*header.MarshalBinary(), Hex("04030201 A0 4523"));

  FHDR decoded;
  ASSERT_OK(decoded.UnmarshalBinary(false, Hex("04030201 A0 4523")));
  EXPECT_EQ(decoded.DevAddr, header.DevAddr);
  EXPECT_EQ(decoded.FCnt, 0x2345u);
  EXPECT_TRUE(decoded.FCtrl.ADR && decoded.FCtrl.ACK);
  EXPECT_FALSE(decoded.FCtrl.ADRACKReq || decoded.FCtrl.FPending);
  // This input has 6 bytes, one short of the 4 + 1 + 2 that a header without options needs.
  EXPECT_EQ(decoded.UnmarshalBinary(false, Hex("040302010045")).Text(), "lorawan: at least 7 bytes are expected");
}

TEST(FHDR, OptionLengthLimit) {
  // Each command takes 5 bytes, one for the CID and four of payload, so three of them reach the 15
  // that the 4-bit length field can hold.
  auto link_adr = [] { return MACCommand(LinkADRReq, std::make_unique<LinkADRReqPayload>()); };
  FHDR header;
  header.FOpts = {link_adr(), link_adr(), link_adr()};  // 3 x 5 bytes
  Result<Bytes> fifteen = header.MarshalBinary();
  ASSERT_TRUE(fifteen.ok());
  // The 7 fixed header bytes plus 15 option bytes make 22, and index 4 is the control byte that
  // follows the address.
  EXPECT_EQ(fifteen->size(), 22u);
  EXPECT_EQ((*fifteen)[4] & 0x0F, 15);
  // A command without payload adds one byte, which makes 16 and breaks the limit.
  header.FOpts.push_back(MACCommand(LinkCheckReq));
  EXPECT_EQ(header.MarshalBinary().error().Text(), "lorawan: max number of FOpts bytes is 15");
  // 11 is not a known command; the error prints it in hexadecimal as b.
  header.FOpts = {MACCommand(11)};
  EXPECT_EQ(header.MarshalBinary().error().Text(), "lorawan: invalid CID b");
}

// The 4 option bytes hold 06 with its two payload bytes FF3F, then the unknown CID 00. Decoding
// the frame still succeeds, with one command kept.
TEST(FHDR, BadOptionWarnsOnceAndKeepsTheCommandsBeforeIt) {
  CapturedWarnings warnings;
  PHYPayload frame = Decode("40 01020304 04 0000 06FF3F00 01 AA 00000000");
  auto* mac = frame.MACPayload.As<MACPayload>();
  ASSERT_NE(mac, nullptr);
  ASSERT_EQ(mac->FHDR.FOpts.size(), 1u);
  EXPECT_EQ(mac->FHDR.FOpts[0].CID, DevStatusAns);
  // The announced length stays 4 although just 3 bytes were understood. FPort is found after the
  // announced bytes, not after the last good command.
  EXPECT_EQ(mac->FHDR.FCtrl.FOptsLen(), 4);
  EXPECT_EQ(mac->FPort, 1);
  ASSERT_EQ(warnings.lines().size(), 1u);
  EXPECT_EQ(warnings.lines()[0],
            "warning: unmarshal mac-command error (skipping remaining mac-command bytes): lorawan: invalid CID 0");
}

// An FPort with nothing after it is a valid payload, and it must remain distinct from a frame that
// has no FPort.
TEST(MACPayload, FPortWithoutPayload) {
  PHYPayload frame = Decode("40 01020304 00 0100 07 00000000");
  auto* mac = frame.MACPayload.As<MACPayload>();
  EXPECT_EQ(mac->FPort, 7);
  EXPECT_TRUE(mac->FRMPayload.empty());
  // FPort 0 with options still decodes when no payload bytes follow.
  PHYPayload zero = Decode("40 01020304 01 0100 02 00 00000000");
  auto* zmac = zero.MACPayload.As<MACPayload>();
  EXPECT_EQ(zmac->FPort, 0);
  // The single option byte 02 became a command, so this frame now holds the combination that
  // encoding refuses.
  EXPECT_EQ(zmac->FHDR.FOpts.size(), 1u);
  // Encoding holds to the rule whether or not payload bytes follow.
  EXPECT_EQ(zero.MarshalBinary().error().Text(), "lorawan: FPort must not be 0 when FOpts are set");
  // Without FPort the header alone is the payload.
  PHYPayload bare = Decode("40 01020304 00 0100 00000000");
  EXPECT_FALSE(bare.MACPayload.As<MACPayload>()->FPort.has_value());
}

// Each of the first three payloads breaks one rule of the FPort: missing with a payload present,
// not 0 with a command, and 0 with options set.
TEST(MACPayload, EncodingErrors) {
  MACPayload no_port;
  no_port.FRMPayload.emplace_back(std::make_unique<DataPayload>(Hex("01")));
  EXPECT_EQ(no_port.MarshalBinary().error().Text(), "lorawan: FPort must be set when FRMPayload is not empty");

  MACPayload command_on_port1;
  command_on_port1.FPort = 1;
  command_on_port1.FRMPayload.emplace_back(std::make_unique<MACCommand>(DevStatusReq));
  EXPECT_EQ(command_on_port1.MarshalBinary().error().Text(), "lorawan: a MAC command is only allowed when FPort=0");

  MACPayload port_zero_with_options;
  port_zero_with_options.FPort = 0;
  port_zero_with_options.FHDR.FOpts.push_back(MACCommand(LinkCheckReq));
  EXPECT_EQ(port_zero_with_options.MarshalBinary().error().Text(), "lorawan: FPort must not be 0 when FOpts are set");

  MACPayload commands_on_port0;
  commands_on_port0.FPort = 0;
  commands_on_port0.FRMPayload.emplace_back(std::make_unique<MACCommand>(DevStatusReq));
  commands_on_port0.FRMPayload.emplace_back(std::make_unique<MACCommand>(LinkCheckReq));
  // After the zeroed header and FPort 00, the two commands are just their CIDs, 06 and 02, in list
  // order.
  EXPECT_EQ(*commands_on_port0.MarshalBinary(), Hex("00000000 00 0000 00 0602"));

  // A frame without a payload object cannot be encoded, although its JSON form is allowed and
  // shows null.
  PHYPayload empty;
  EXPECT_EQ(empty.MarshalBinary().error().Text(), "lorawan: MACPayload should not be nil");
}

// The frame is a downlink (60), so CID 02 is a LinkCheckAns with two payload bytes, 07 and 03, and
// the 06 after it is a DevStatusReq without payload. The direction has to be known to split the
// bytes correctly.
TEST(MACPayload, PortZeroPayloadBecomesMACCommands) {
  PHYPayload frame = Decode("60 01020304 00 0000 00 020703 06 00000000");
  ASSERT_OK(frame.DecodeFRMPayloadToMACCommands());
  auto* mac = frame.MACPayload.As<MACPayload>();
  ASSERT_EQ(mac->FRMPayload.size(), 2u);
  auto* check = mac->FRMPayload[0].As<MACCommand>();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Payload.As<LinkCheckAnsPayload>()->GwCnt, 3);
  EXPECT_EQ(mac->FRMPayload[1].As<MACCommand>()->CID, DevStatusReq);
  // The commands now stand in FRMPayload, so a second run finds no DataPayload.
  mac->FRMPayload.pop_back();
  // Dropping one command leaves a single entry, so the check for exactly one payload passes and
  // the type check is the one that fails.
  EXPECT_EQ(frame.DecodeFRMPayloadToMACCommands().Text(), "lorawan: expected *DataPayload, got *lorawan.MACCommand");
}

// The calls fail for different reasons: a port other than 0, an empty payload, a truncated
// command, and a payload that is not a MACPayload at all.
TEST(MACPayload, PortZeroErrors) {
  PHYPayload port1 = Decode(kUplink);
  EXPECT_EQ(port1.DecodeFRMPayloadToMACCommands().Text(),
            "lorawan: FPort must be 0 when calling decodeFRMPayloadToMACCommands");
  PHYPayload empty = Decode("60 01020304 00 0000 00 00000000");
  EXPECT_EQ(empty.DecodeFRMPayloadToMACCommands().Text(), "lorawan: exactly 1 Payload was expected in FRMPayload");
  // A LinkCheckAns cut short: the DevStatusReq before it is kept.
  PHYPayload cut = Decode("60 01020304 00 0000 00 06 0207 00000000");
  EXPECT_EQ(cut.DecodeFRMPayloadToMACCommands().Text(), "lorawan: not enough remaining bytes");
  // The raw payload has been replaced by the one good command even though the call returned an
  // error, so a caller must not take the frame as unchanged after a failure.
  EXPECT_EQ(cut.MACPayload.As<MACPayload>()->FRMPayload.size(), 1u);
  PHYPayload join = Decode("2001020304");
  EXPECT_EQ(join.DecodeFRMPayloadToMACCommands().Text(), "lorawan: MACPayload must be of type *MACPayload");
}

// Overwriting the input buffer and then changing a byte in a copy must both leave the frame as
// decoded, which holds if decoding and copying duplicate the payload bytes.
TEST(PHYPayload, DecodedFrameOwnsItsBytes) {
  PHYPayload frame;
  {
    Bytes buffer = Hex(kUplink);
    ASSERT_OK(frame.UnmarshalBinary(buffer));
    std::fill(buffer.begin(), buffer.end(), 0xEE);
  }
  PHYPayload copy = frame;
  copy.MACPayload.As<MACPayload>()->FRMPayload[0].As<DataPayload>()->Bytes[0] = 0;
  EXPECT_EQ(*frame.MarshalBinary(), Hex(kUplink));
}

TEST(PHYPayload, FramesOutliveTheThreadsThatMadeThem) {
  // Payload objects come from blocks that each thread keeps of the ones it
  // freed: frames made on one thread and dropped on another, and a frame
  // that a thread drops while it ends, after its kept blocks went back,
  // stay whole (the sanitizers see any block used after it was let go).
  std::vector<PHYPayload> made(40);
  std::thread maker([&] {
    // Its destructor runs during thread exit, after the lambda has returned, unlike that of the
    // frame named dropped, which goes while the thread is still at work.
    thread_local PHYPayload last;  // dropped as the thread ends
    for (PHYPayload& frame : made) ASSERT_OK(frame.UnmarshalBinary(Hex(kUplink)));
    ASSERT_OK(last.UnmarshalBinary(Hex(kUplink)));
    PHYPayload dropped = Decode("2001020304050607080102030405060708010201020304");
  });
  maker.join();
  // The vector moves into the second thread, so its frames are freed on a thread that did not
  // create them.
  std::thread dropper([moved = std::move(made)]() mutable { moved.clear(); });
  dropper.join();
  // Both threads have ended by now, so these frames and their copies check that creating and
  // freeing still works on the main thread.
  for (int i = 0; i < 40; ++i) {
    PHYPayload frame = Decode(kUplink);
    PHYPayload copy = frame;
    EXPECT_EQ(*copy.MarshalBinary(), Hex(kUplink));
  }
}

// The 17 bytes give 24 Base64 characters with one padding sign.
TEST(PHYPayload, TextFormIsBase64) {
  PHYPayload frame = Decode(kUplink);
  Result<std::string> text = frame.MarshalText();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "QPF9vkkAAgABlUN4disR/w0=");
  PHYPayload back;
  ASSERT_OK(back.UnmarshalText(*text));
  EXPECT_EQ(*back.MarshalBinary(), Hex(kUplink));
  // The asterisk stands at offset 4, counted from 0, and the error names that position.
  EXPECT_EQ(back.UnmarshalText("QPF9*kkA").Text(), "illegal base64 data at input byte 4");
}

// Payload bytes appear as Base64 while the address and the MIC are lower-case hex. An empty option
// list is written as null, not [].
TEST(PHYPayload, JSONFormOfAnUplink) {
  EXPECT_EQ(*Decode(kUplink).MarshalJSON(),
            R"({"mhdr":{"mType":"UnconfirmedDataUp","major":"LoRaWANR1"},"macPayload":{"fhdr":{"devAddr":"49be7df1",)"
            R"("fCtrl":{"adr":false,"adrAckReq":false,"ack":false,"fPending":false},"fCnt":2,"fOpts":null},)"
            R"("fPort":1,"frmPayload":[{"bytes":"lUN4dg=="}]},"mic":"2b11ff0d"})");
}

TEST(PHYPayload, JSONFormOfCommandsAndJoins) {
  // The control byte B5 is ADR (0x80), ACK (0x20), FPending (0x10) and 5 option bytes. In the
  // command 0350FF0001, 50 holds data rate 5 and power 0, the mask FF00 is low byte first and so
  // sets channels 0 to 7, and 01 is one repetition.
  PHYPayload down = Decode("60 04030201 B5 0100 0350FF0001 00000000");
  EXPECT_EQ(*down.MarshalJSON(),
            R"({"mhdr":{"mType":"UnconfirmedDataDown","major":"LoRaWANR1"},"macPayload":{"fhdr":{"devAddr":"01020304",)"
            R"("fCtrl":{"adr":true,"adrAckReq":false,"ack":true,"fPending":true},"fCnt":1,"fOpts":[{"cid":"LinkADRReq",)"
            R"("payload":{"dataRate":5,"txPower":0,"chMask":[true,true,true,true,true,true,true,true,false,false,false,)"
            R"(false,false,false,false,false],"redundancy":{"chMaskCntl":0,"nbRep":1}}}]},"fPort":null,"frmPayload":null},)"
            R"("mic":"00000000"})");

  PHYPayload request = Decode("00 0807060504030201 1112131415161718 3412 AABBCCDD");
  EXPECT_EQ(*request.MarshalJSON(),
            R"({"mhdr":{"mType":"JoinRequest","major":"LoRaWANR1"},"macPayload":{"appEUI":"0102030405060708",)"
            R"("devEUI":"1817161514131211","devNonce":"1234"},"mic":"aabbccdd"})");

  // Built by hand because decoding a join-accept yields raw bytes, which would not show the named
  // members.
  PHYPayload accept;
  accept.MHDR.MType = JoinAccept;
  auto payload = std::make_unique<JoinAcceptPayload>();
  payload->AppNonce.bytes = {1, 2, 3};
  payload->NetID.bytes = {4, 5, 6};
  payload->DevAddr.bytes = {7, 8, 9, 10};
  payload->DLSettings.RX2DataRate = 3;
  payload->RXDelay = 1;
  // The frequencies are given in Hz and appear in the JSON with the same numbers.
  payload->CFList = CFList{867100000, 867300000, 867500000, 867700000, 867900000};
  accept.MACPayload = std::move(payload);
  EXPECT_EQ(*accept.MarshalJSON(),
            R"({"mhdr":{"mType":"JoinAccept","major":"LoRaWANR1"},"macPayload":{"appNonce":"010203","netID":"040506",)"
            R"("devAddr":"0708090a","dlSettings":{"rx2DataRate":3,"rx1DROffset":0},"rxDelay":1,)"
            R"("cFlist":[867100000,867300000,867500000,867700000,867900000]},"mic":"00000000"})");
  // Type 0 is JoinRequest, so a default frame prints that name, with null for the payload it does
  // not have.
  EXPECT_EQ(*PHYPayload().MarshalJSON(),
            R"({"mhdr":{"mType":"JoinRequest","major":"LoRaWANR1"},"macPayload":null,"mic":"00000000"})");
}

}  // namespace
}  // namespace vyn::lorawan
