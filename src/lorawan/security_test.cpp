// MICs, payload and join-accept encryption and session keys, checked
// against published vectors (RFC 4493, FIPS-197, a LoRaWAN uplink) and
// against the openssl command line, which shares no code with the codec.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "lorawan/crypto.h"
#include "lorawan/mac_payloads.h"
#include "lorawan/phy_payload.h"
#include "lorawan/session_keys.h"
#include "lorawan/test_helpers.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

using testing::Hex;
using testing::KeyFromHex;
using testing::OpenSSLCMAC;
using testing::OpenSSLECB;
using testing::SampleAccept;

// Header byte 40, DevAddr F17DBE49 with its low byte first, FCtrl 00, FCnt 0200 (2), FPort 01,
// four ciphertext bytes 95437876, then the MIC 2B11FF0D.
constexpr const char* kUplink = "40F17DBE4900020001954378762B11FF0D";
constexpr const char* kNwkSKey = "44024241ED4CE9A68C6A8BC055233FD3";
constexpr const char* kAppSKey = "EC925802AE430CA77FD3DD73CB2CC588";
constexpr const char* kAppKey = "2B96DC16D895EAC5D16AA9E46EF442DD";

Bytes Concat(ByteView a, ByteView b) {
  Bytes out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}
// A MIC is the first four bytes of the 16-byte CMAC tag. The input must hold at least four bytes.
Bytes FirstFour(const Bytes& b) { return Bytes(b.begin(), b.begin() + 4); }

// The counter is stored with all 32 bits, although the encoded frame carries the low 16. The
// payload goes in as raw bytes even on port 0, and the MIC is left for the caller to set.
PHYPayload DataFrame(MType type, uint32_t fcnt, uint8_t port, Bytes payload) {
  PHYPayload frame;
  frame.MHDR.MType = type;
  auto mac = std::make_unique<MACPayload>();
  mac->FHDR.DevAddr.bytes = {0x01, 0x02, 0x03, 0x04};
  mac->FHDR.FCnt = fcnt;
  mac->FPort = port;
  mac->FRMPayload.emplace_back(std::make_unique<DataPayload>(std::move(payload)));
  frame.MACPayload = std::move(mac);
  return frame;
}

// Works while the first FRMPayload item is a DataPayload. After a port 0 decryption the items are
// MACCommands, so it must not be used on such a frame until it is encrypted again.
Bytes FRMBytes(const PHYPayload& frame) {
  return frame.MACPayload.As<MACPayload>()->FRMPayload.at(0).As<DataPayload>()->Bytes;
}

TEST(Crypto, RFC4493Examples) {
  AES128Key key = KeyFromHex(kAppKey);
  const Bytes message = Hex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  struct Case {
    size_t length;
    const char* tag;
  };
  // Lengths 0 and 40 end in a padded block, 16 and 64 on a block boundary, so both ways CMAC
  // finishes a message are covered. The split at a third falls inside a block for the non-empty
  // messages: 40 becomes 13 and 27 bytes, so a partial block must carry over from the first view
  // to the second.
  for (const Case& c : {Case{0, "bb1d6929e95937287fa37d129b756746"}, Case{16, "070a16b46b4d4144f79bdd9dd04a287c"},
                        Case{40, "dfa66747de9ae63030ca32611497c827"}, Case{64, "51f0bebf7e3b9d92fc49741779363cfe"}}) {
    SCOPED_TRACE(c.length);
    Result<Block> tag = AESCMAC(key, ByteView(message).first(c.length));
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(HexString(*tag), c.tag);
    // The same tag when the message is fed in two calls.
    Result<Block> split = AESCMAC(key, ByteView(message).first(c.length / 3),
                                  ByteView(message).subspan(c.length / 3, c.length - c.length / 3));
    EXPECT_EQ(HexString(*split), c.tag);
  }
}

TEST(Crypto, FIPS197Example) {
  AES128Key key = KeyFromHex("000102030405060708090a0b0c0d0e0f");
  Bytes block = Hex("00112233445566778899aabbccddeeff");
  // Input and output are the same buffer here, a use that CalculateSessionKeys depends on. An
  // Error converts to true on failure, hence ASSERT_FALSE for success.
  ASSERT_FALSE(AESEncryptBlocks(key, block, block));
  EXPECT_EQ(HexString(block), "69c4e0d86a7b0430d8cdb78070b4c55a");
  ASSERT_FALSE(AESDecryptBlocks(key, block, block));
  EXPECT_EQ(HexString(block), "00112233445566778899aabbccddeeff");
  // 15 bytes are not a whole block, which must give an error, not padding.
  Bytes partial(15);
  EXPECT_TRUE(AESEncryptBlocks(key, partial, partial));
}

TEST(Security, PublishedUplinkVector) {
  PHYPayload frame;
  ASSERT_OK(frame.UnmarshalBinary(Hex(kUplink)));
  Result<bool> valid = frame.ValidateMIC(KeyFromHex(kNwkSKey));
  ASSERT_TRUE(valid.ok()) << valid.error().Text();
  EXPECT_TRUE(*valid);
  EXPECT_FALSE(*frame.ValidateMIC(KeyFromHex(kAppSKey)));  // a mismatch is no error

  // Clearing the MIC first shows that SetMIC computes the value anew and does not keep the decoded
  // one.
  PHYPayload resigned = frame;
  resigned.MIC = {};
  ASSERT_OK(resigned.SetMIC(KeyFromHex(kNwkSKey)));
  EXPECT_EQ(resigned.MIC.String(), "2b11ff0d");

  ASSERT_OK(frame.DecryptFRMPayload(KeyFromHex(kAppSKey)));
  Bytes plain = FRMBytes(frame);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "test");
  // The cipher is an XOR with a keystream, so encrypting the plain text again restores 95437876.
  // The MIC was not touched in between, so the whole frame must match the received bytes.
  ASSERT_OK(frame.EncryptFRMPayload(KeyFromHex(kAppSKey)));
  EXPECT_EQ(*frame.MarshalBinary(), Hex(kUplink));
}

TEST(Security, MICCoversTheFrameAsItNowStands) {
  // A decoded frame changed in memory is checked and signed as it now
  // encodes, never against the bytes it was decoded from; openssl computes
  // the expected MIC from the changed frame's own bytes.
  struct Case {
    const char* name;
    std::function<void(PHYPayload&, MACPayload&)> change;
  };
  // The first case changes FCnt from 2 to 0x00010002. The encoded frame stays the same because it
  // carries 0200 either way, so only the counter inside the MIC's B0 block can reveal the change.
  // The other cases alter the encoded bytes themselves.
  std::vector<Case> cases = {
      {"counter, upper half only", [](PHYPayload&, MACPayload& m) { m.FHDR.FCnt |= 0x00010000; }},
      {"counter", [](PHYPayload&, MACPayload& m) { m.FHDR.FCnt += 1; }},
      {"address", [](PHYPayload&, MACPayload& m) { m.FHDR.DevAddr.bytes[3] ^= 1; }},
      {"flags", [](PHYPayload&, MACPayload& m) { m.FHDR.FCtrl.ADR = true; }},
      {"options", [](PHYPayload&, MACPayload& m) { m.FHDR.FOpts.emplace_back(LinkCheckReq); }},
      {"port", [](PHYPayload&, MACPayload& m) { m.FPort = 7; }},
      {"payload byte", [](PHYPayload&, MACPayload& m) { m.FRMPayload.at(0).As<DataPayload>()->Bytes[0] ^= 1; }},
      {"payload length", [](PHYPayload&, MACPayload& m) { m.FRMPayload.at(0).As<DataPayload>()->Bytes.push_back(0); }},
      {"second item",
       [](PHYPayload&, MACPayload& m) { m.FRMPayload.emplace_back(std::make_unique<DataPayload>(Bytes{1})); }},
      {"message type", [](PHYPayload& f, MACPayload&) { f.MHDR.MType = ConfirmedDataUp; }},
  };
  const AES128Key key = KeyFromHex(kNwkSKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PHYPayload frame;
    ASSERT_OK(frame.UnmarshalBinary(Hex(kUplink)));
    ASSERT_TRUE(*frame.ValidateMIC(key));
    c.change(frame, *frame.MACPayload.As<MACPayload>());
    // The frame still carries the MIC of the unchanged uplink, so validation must fail until
    // SetMIC runs below.
    EXPECT_FALSE(*frame.ValidateMIC(key));

    ASSERT_OK(frame.SetMIC(key));
    EXPECT_TRUE(*frame.ValidateMIC(key));
    const MACPayload& mac = *frame.MACPayload.As<MACPayload>();
    // The signed message is the header byte followed by the encoded MACPayload, without the MIC.
    // For the unchanged uplink that is 1 + 12 = 13 bytes.
    Bytes msg{frame.MHDR.Byte()};
    Bytes body = *mac.MarshalBinary();
    msg.insert(msg.end(), body.begin(), body.end());
    // B0 is the 16-byte block put before the message: 49, four zeros, the direction, DevAddr,
    // FCnt, a zero and the message length. Direction 00 fits every case, since the one changed
    // message type is an uplink too.
    Bytes b0 = Hex("49 00000000 00");
    // DevAddr is stored with its high byte first but goes into B0 in air order, hence the reverse
    // iterators.
    b0.insert(b0.end(), mac.FHDR.DevAddr.bytes.rbegin(), mac.FHDR.DevAddr.bytes.rend());
    // All four counter bytes go in, low byte first: 0x00010002 gives 02 00 01 00.
    for (int i = 0; i < 4; i++) b0.push_back(static_cast<uint8_t>(mac.FHDR.FCnt >> (8 * i)));
    b0.push_back(0);
    b0.push_back(static_cast<uint8_t>(msg.size()));
    EXPECT_EQ(HexString(frame.MIC.bytes), HexString(FirstFour(OpenSSLCMAC(kNwkSKey, Concat(b0, msg)))));
  }
}

// Copying a PHYPayload must clone the payload it owns. If both frames shared one DataPayload,
// decrypting the copy would also turn the original's 95437876 into plain text.
TEST(Security, DecryptingACopyLeavesTheOriginalAlone) {
  PHYPayload original;
  ASSERT_OK(original.UnmarshalBinary(Hex(kUplink)));
  PHYPayload copy = original;
  ASSERT_OK(copy.DecryptFRMPayload(KeyFromHex(kAppSKey)));
  EXPECT_EQ(FRMBytes(original), Hex("95437876"));
  EXPECT_EQ(FRMBytes(copy), (Bytes{'t', 'e', 's', 't'}));
}

TEST(Security, DataMICUsesTheFull32BitCounterAndTheDirection) {
  AES128Key key = KeyFromHex(kNwkSKey);
  // The message is 1 + 4 + 1 + 2 + 1 + 3 = 12 bytes, the 0C that ends B0. The 01 after the four
  // zeros marks a downlink.
  PHYPayload frame = DataFrame(UnconfirmedDataDown, 0x00010002, 5, Hex("AABBCC"));
  ASSERT_OK(frame.SetMIC(key));
  Bytes msg = Hex("60 04030201 00 0200 05 AABBCC");
  Bytes b0 = Hex("49 00000000 01 04030201 02000100 00 0C");
  EXPECT_EQ(HexString(frame.MIC.bytes), HexString(FirstFour(OpenSSLCMAC(kNwkSKey, Concat(b0, msg)))));

  // The counters 0x00010002 and 0x00000002 both encode as 0200, so the two frames differ in their
  // MIC alone. A receiver must therefore restore the upper half of the counter before it
  // validates.
  PHYPayload low = DataFrame(UnconfirmedDataDown, 0x00000002, 5, Hex("AABBCC"));
  ASSERT_OK(low.SetMIC(key));
  EXPECT_EQ(*low.MACPayload->MarshalBinary(), *frame.MACPayload->MarshalBinary());  // same bytes on air
  EXPECT_NE(low.MIC, frame.MIC);

  // Switching to an uplink type changes two inputs of the MIC: the header byte goes from 60 to 80,
  // and the direction in B0 from 01 to 00.
  PHYPayload up = DataFrame(UnconfirmedDataDown, 0x00010002, 5, Hex("AABBCC"));
  up.MHDR.MType = ConfirmedDataUp;
  ASSERT_OK(up.SetMIC(key));
  Bytes upMsg = Hex("80 04030201 00 0200 05 AABBCC");
  Bytes upB0 = Hex("49 00000000 00 04030201 02000100 00 0C");
  EXPECT_EQ(HexString(up.MIC.bytes), HexString(FirstFour(OpenSSLCMAC(kNwkSKey, Concat(upB0, upMsg)))));
}

TEST(Security, PayloadCipherMatchesTheOpenSSLKeystream) {
  Bytes plain = Hex("000102030405060708090A0B0C0D0E0F10111213");  // 20 bytes: two blocks
  PHYPayload frame = DataFrame(UnconfirmedDataUp, 0x00010002, 1, plain);
  ASSERT_OK(frame.EncryptFRMPayload(KeyFromHex(kAppSKey)));
  // Each keystream block is the AES encryption of 01, four zeros, the direction, DevAddr, FCnt
  // with its low byte first, a zero and a block number that starts at 1. Two blocks give 32 bytes;
  // the 20-byte payload uses the first 20 and the other 12 are dropped.
  Bytes keystream = OpenSSLECB(kAppSKey, Hex("01 00000000 00 04030201 02000100 00 01"
                                             "01 00000000 00 04030201 02000100 00 02"));
  ASSERT_EQ(keystream.size(), 32u);
  Bytes expected = plain;
  for (size_t i = 0; i < expected.size(); i++) expected[i] ^= keystream[i];
  EXPECT_EQ(HexString(FRMBytes(frame)), HexString(expected));

  ASSERT_OK(frame.DecryptFRMPayload(KeyFromHex(kAppSKey)));
  EXPECT_EQ(FRMBytes(frame), plain);

  // The same key, address, counter and text must give other ciphertext in the downlink direction,
  // or the two directions would share a keystream.
  PHYPayload down = DataFrame(UnconfirmedDataDown, 0x00010002, 1, plain);
  ASSERT_OK(down.EncryptFRMPayload(KeyFromHex(kAppSKey)));
  EXPECT_NE(FRMBytes(down), expected);  // direction byte 1

  // The free function must agree with the frame's method. The argument true selects the uplink
  // direction, and the counter is passed with its full 32 bits.
  Result<Bytes> free = EncryptFRMPayload(KeyFromHex(kAppSKey), true, frame.MACPayload.As<MACPayload>()->FHDR.DevAddr,
                                         0x00010002, plain);
  EXPECT_EQ(*free, expected);
}

TEST(Security, PortZeroDecryptsIntoMACCommands) {
  AES128Key key = KeyFromHex(kNwkSKey);
  // 02 07 03 is a LinkCheckAns with margin 7, and 06 is a DevStatusReq, which has no payload of
  // its own. Decryption on port 0 parses the plain bytes, so one DataPayload of four bytes becomes
  // two MACCommand items.
  PHYPayload frame = DataFrame(UnconfirmedDataDown, 7, 0, Hex("020703 06"));
  ASSERT_OK(frame.EncryptFRMPayload(key));
  ASSERT_OK(frame.DecryptFRMPayload(key));
  auto& items = frame.MACPayload.As<MACPayload>()->FRMPayload;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].As<MACCommand>()->Payload.As<LinkCheckAnsPayload>()->Margin, 7);
  EXPECT_EQ(items[1].As<MACCommand>()->CID, DevStatusReq);

  // Encrypting MAC commands again yields the same ciphertext as the bytes did.
  PHYPayload again = frame;
  // The two commands are encoded back to 02070306 before the cipher runs and end up as a single
  // DataPayload, which is why FRMBytes can read the result.
  ASSERT_OK(again.EncryptFRMPayload(key));
  PHYPayload bytes = DataFrame(UnconfirmedDataDown, 7, 0, Hex("020703 06"));
  ASSERT_OK(bytes.EncryptFRMPayload(key));
  EXPECT_EQ(FRMBytes(again), FRMBytes(bytes));

  PHYPayload empty = DataFrame(UnconfirmedDataDown, 7, 0, {});
  // Encryption accepts a frame without FRMPayload items and leaves it empty, whereas decryption
  // insists on exactly one item and reports an error.
  empty.MACPayload.As<MACPayload>()->FRMPayload.clear();
  ASSERT_OK(empty.EncryptFRMPayload(key));  // nothing to do
  EXPECT_TRUE(empty.MACPayload.As<MACPayload>()->FRMPayload.empty());
  EXPECT_EQ(empty.DecryptFRMPayload(key).Text(), "lorawan: exactly 1 Payload was expected in FRMPayload");
}

// The expected errors concern the kind of payload, so none of them depends on the key's value.
TEST(Security, WrongPayloadKinds) {
  AES128Key key;
  PHYPayload none;
  EXPECT_EQ(none.SetMIC(key).Text(), "lorawan: MACPayload should not be empty");
  PHYPayload data;
  data.MHDR.MType = UnconfirmedDataUp;
  data.MACPayload = std::make_unique<DataPayload>(Hex("01"));
  // A recognisable MIC is set beforehand to show that a failed SetMIC leaves the old value in
  // place.
  data.MIC.bytes = {9, 9, 9, 9};
  EXPECT_EQ(data.SetMIC(key).Text(), "lorawan: MACPayload should be of type *MACPayload");
  EXPECT_EQ(data.MIC.String(), "09090909");
  // A payload of the wrong kind is an error from ValidateMIC, unlike a MIC that does not match,
  // which is a plain false.
  EXPECT_EQ(data.ValidateMIC(key).error().Text(), "lorawan: MACPayload should be of type *MACPayload");
  EXPECT_EQ(data.EncryptFRMPayload(key).Text(), "lorawan: MACPayload must be of type *MACPayload");
  EXPECT_EQ(data.DecryptFRMPayload(key).Text(), "lorawan: MACPayload must be of type *MACPayload");
  EXPECT_EQ(data.EncryptJoinAcceptPayload(key).Text(), "lorawan: MACPayload value must be of type *JoinAcceptPayload");
  PHYPayload frame = DataFrame(UnconfirmedDataUp, 1, 1, Hex("01"));
  EXPECT_EQ(frame.DecryptJoinAcceptPayload(key).Text(), "lorawan: MACPayload must be of type *DataPayload");
  // The frame has FPort 1, where a MACCommand item must be refused.
  frame.MACPayload.As<MACPayload>()->FRMPayload[0] = std::make_unique<MACCommand>(DevStatusReq);
  EXPECT_EQ(frame.EncryptFRMPayload(key).Text(), "lorawan: a MAC command is only allowed when FPort=0");
}

TEST(Security, OverlongMessagesAreRefusedNotMisSigned) {
  AES128Key key = KeyFromHex(kNwkSKey);
  // Header byte + 7 header bytes + FPort + 246 payload bytes = 255: the limit.
  PHYPayload fits = DataFrame(UnconfirmedDataUp, 1, 1, Bytes(246, 0x55));
  ASSERT_OK(fits.SetMIC(key));
  // B0 holds the message length in one byte, so 256 would be written as 00. One payload byte more
  // than the limit must give an error and leave the preset MIC as it was.
  PHYPayload over = DataFrame(UnconfirmedDataUp, 1, 1, Bytes(247, 0x55));
  over.MIC.bytes = {1, 2, 3, 4};
  EXPECT_EQ(over.SetMIC(key).Text(), "lorawan: message of 256 bytes is too long for the MIC (at most 255)");
  EXPECT_EQ(over.MIC.String(), "01020304");
  EXPECT_EQ(over.ValidateMIC(key).error().Text(), "lorawan: message of 256 bytes is too long for the MIC (at most 255)");

  // The one-byte block counter would repeat the keystream after 255 blocks.
  DevAddr addr;
  // 255 blocks of 16 bytes make 4080; byte 4081 would need block number 256, which does not fit in
  // one byte.
  EXPECT_TRUE(EncryptFRMPayload(key, true, addr, 1, Bytes(4080)).ok());
  EXPECT_EQ(EncryptFRMPayload(key, true, addr, 1, Bytes(4081)).error().Text(),
            "lorawan: FRMPayload of 4081 bytes is too long to encrypt (at most 4080)");
}

TEST(Security, JoinAcceptMatchesTheOpenSSLComputation) {
  struct Case {
    bool cflist;
    const char* body;
  };
  // The body is 3 + 3 + 4 + 1 + 1 = 12 bytes, or 28 with the 16-byte CFList. DLSettings 23 packs
  // RX1DROffset 2 and RX2DataRate 3. A CFList channel is its frequency divided by 100, low byte
  // first: 867100000 gives 8671000, or 0x844F18, sent as 18 4F 84.
  for (const Case& c : {Case{false, "030201 060504 DA1B0126 23 01"},
                        Case{true, "030201 060504 DA1B0126 23 01 184F84 E85684 B85E84 886684 586E84 00"}}) {
    SCOPED_TRACE(c.cflist);
    AES128Key key = KeyFromHex(kAppKey);
    PHYPayload frame;
    frame.MHDR.MType = JoinAccept;
    frame.MACPayload = std::make_unique<JoinAcceptPayload>(SampleAccept(c.cflist));
    ASSERT_OK(frame.SetMIC(key));
    Bytes body = Hex(c.body);
    // A join-accept MIC covers the header byte 20 and the plain body directly, with no B0 block in
    // front.
    Bytes mic = FirstFour(OpenSSLCMAC(kAppKey, Concat(Hex("20"), body)));
    EXPECT_EQ(HexString(frame.MIC.bytes), HexString(mic));

    // SetMIC has to come first, because the MIC is encrypted together with the body: 12 + 4 or 28
    // + 4 bytes make one or two whole blocks.
    ASSERT_FALSE(frame.EncryptJoinAcceptPayload(key));
    // The network side applies the AES decrypt operation, so that a device needs only the encrypt
    // operation to recover the body. The header byte stays in the clear.
    Bytes encrypted = OpenSSLECB(kAppKey, Concat(body, mic), /*decrypt=*/true);
    EXPECT_EQ(encrypted.size(), c.cflist ? 32u : 16u);
    EXPECT_EQ(HexString(*frame.MarshalBinary()), HexString(Concat(Hex("20"), encrypted)));

    // The device side: decode the air bytes, decrypt, check the MIC.
    PHYPayload received;
    ASSERT_OK(received.UnmarshalBinary(*frame.MarshalBinary()));
    // Decoding leaves an encrypted join-accept as a DataPayload. Decryption replaces it with a
    // JoinAcceptPayload and the MIC with its plain value, so the MIC can be validated only after
    // this step.
    ASSERT_FALSE(received.DecryptJoinAcceptPayload(key));
    auto* accept = received.MACPayload.As<JoinAcceptPayload>();
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(*accept->MarshalBinary(), body);
    EXPECT_EQ(HexString(received.MIC.bytes), HexString(mic));
    EXPECT_TRUE(*received.ValidateMIC(key));
    EXPECT_FALSE(*received.ValidateMIC(KeyFromHex(kNwkSKey)));
  }
}

TEST(Security, JoinAcceptDecryptionNeedsWholeBlocks) {
  PHYPayload frame;
  // Body and MIC together are 17 bytes, one more than a block.
  ASSERT_OK(frame.UnmarshalBinary(Hex("20 0102030405060708090A0B0C0D 01020304")));  // 13 + 4 bytes
  EXPECT_EQ(frame.DecryptJoinAcceptPayload(AES128Key()).Text(), "lorawan: plaintext must be a multiple of 16 bytes");
  PHYPayload longer;
  // 44 + 4 = 48 bytes are three whole blocks and pass the block check, but 44 bytes of body are
  // neither 12 nor 28. The byte 20 also serves as the header byte that marks a join-accept.
  ASSERT_OK(longer.UnmarshalBinary(Bytes(1 + 44 + 4, 0x20)));
  EXPECT_EQ(longer.DecryptJoinAcceptPayload(AES128Key()).Text(),
            "lorawan: 12 or 28 bytes of data are expected (28 bytes if CFList is present)");
  // The payload has the join-accept type even after the failed call, so an error here does not
  // mean that the frame is unchanged.
  EXPECT_NE(longer.MACPayload.As<JoinAcceptPayload>(), nullptr);
}

TEST(Security, JoinRequestMICMatchesTheOpenSSLComputation) {
  PHYPayload frame;
  Bytes air = Hex("00 0807060504030201 1112131415161718 3412 00000000");
  ASSERT_OK(frame.UnmarshalBinary(air));
  ASSERT_OK(frame.SetMIC(KeyFromHex(kAppKey)));
  // The MIC covers 1 + 8 + 8 + 2 = 19 bytes, everything but the four MIC bytes at the end, again
  // without a B0 block.
  Bytes expected = FirstFour(OpenSSLCMAC(kAppKey, ByteView(air).first(19)));
  EXPECT_EQ(HexString(frame.MIC.bytes), HexString(expected));
  EXPECT_TRUE(*frame.ValidateMIC(KeyFromHex(kAppKey)));
}

TEST(SessionKeys, BlockLayout) {
  testing::SampleJoin join = testing::SampleJoinValues();
  // One type byte and 3 + 3 + 2 reversed identifier bytes fill nine places; the remaining seven
  // are zero.
  EXPECT_EQ(HexString(SessionKeyBlock(0x01, join.app_nonce, join.net_id, join.dev_nonce)),
            "01030201060504080700000000000000");
  EXPECT_EQ(HexString(SessionKeyBlock(0x02, join.app_nonce, join.net_id, join.dev_nonce)),
            "02030201060504080700000000000000");
}

TEST(SessionKeys, MatchTheOpenSSLComputation) {
  testing::SampleJoin join = testing::SampleJoinValues();
  Result<SessionKeys> keys = CalculateSessionKeys(KeyFromHex(kAppKey), join.app_nonce, join.net_id, join.dev_nonce);
  ASSERT_TRUE(keys.ok());
  // Comparing each key with its own type byte also catches NwkSKey and AppSKey being swapped.
  EXPECT_EQ(HexString(keys->NwkSKey.bytes),
            HexString(OpenSSLECB(kAppKey, Hex("01 030201 060504 0807 00000000000000"))));
  EXPECT_EQ(HexString(keys->AppSKey.bytes),
            HexString(OpenSSLECB(kAppKey, Hex("02 030201 060504 0807 00000000000000"))));
}

TEST(Security, ThreadsComputeIndependently) {
  std::vector<std::thread> threads;
  // Each thread writes its own int without a lock. A vector<bool> would pack the flags into shared
  // bytes and make those writes race.
  std::vector<int> valid(8, 0);
  for (size_t t = 0; t < valid.size(); t++) {
    // The index is captured by value because the loop changes it while threads run. Any early
    // return leaves the thread's flag at 0, which the final comparison reports.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        PHYPayload frame;
        if (frame.UnmarshalBinary(Hex(kUplink))) return;
        Result<bool> ok = frame.ValidateMIC(KeyFromHex(kNwkSKey));
        if (!ok.ok() || !*ok || frame.DecryptFRMPayload(KeyFromHex(kAppSKey))) return;
        if (FRMBytes(frame) != Bytes{'t', 'e', 's', 't'}) return;
      }
      valid[t] = 1;
    });
  }
  // All threads must have ended before the flags are read.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(valid, std::vector<int>(8, 1));
}

}  // namespace
}  // namespace vyn::lorawan
