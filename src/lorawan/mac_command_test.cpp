/*
 * Exercises the MAC command codec from both ends: hex text is decoded through ReadMACCommands or a
 * single record, and the outcome is compared as JSON, as re-encoded bytes or as the exact error
 * text. The helpers Read, JSONOf and Encode form the round trip, while the other tests build
 * records by hand to reach values and lengths that a round trip cannot show. Error texts are
 * compared literally, so a changed wording or a changed order of checks in the codec breaks these
 * tests. The tests share no state; each builds its own commands.
 */
#include "lorawan/mac_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lorawan/mac_payloads.h"
#include "lorawan/test_helpers.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

using testing::CapturedWarnings;
using testing::Hex;

// Fails the running test only for an error that ReadMACCommands returns, such as a truncated
// command. A command that does not decode merely raises a warning there, so it shows up here as a
// shorter list; callers have to compare the contents or the size.
std::vector<MACCommand> Read(bool uplink, std::string_view hex) {
  std::vector<MACCommand> commands;
  Error err = ReadMACCommands(uplink, Hex(hex), commands);
  EXPECT_FALSE(err) << err.Text();
  return commands;
}

// Going through JSON lets one string comparison cover the identifier and the decoded fields. An
// empty list gives "[]", because the array is created before the loop.
std::string JSONOf(const std::vector<MACCommand>& commands) {
  JSON out = JSON::array();
  for (const MACCommand& c : commands) out.push_back(c.ToJSON());
  return out.dump();
}

// All commands append to one buffer, as they would in a frame. A failing command is recorded but
// does not stop the loop, so the returned bytes mean something only when no failure was reported.
Bytes Encode(const std::vector<MACCommand>& commands) {
  Bytes out;
  for (const MACCommand& c : commands) {
    Error err = c.AppendBinary(out);
    EXPECT_FALSE(err) << err.Text();
  }
  return out;
}

// Every payload record: the decoded fields (through the JSON form, which
// names each of them) and the bytes that encoding gives back.
TEST(MACCommand, DecodesEveryRecordAndEncodesItBack) {
  // The direction is part of each case because the same identifier selects another record, or
  // none, for uplink: 02 carries two bytes in a downlink and nothing in an uplink.
  struct Case {
    bool uplink;
    const char* hex;
    const char* json;
  };
  // The JSON names are the request names even for answers, since both share one identifier. Worked
  // case "03 A3 0180 72": A3 splits into data rate 10 and power 3, 0180 is 0x8001 in little-endian
  // order and enables the first and last channels, and 72 splits into control 7 and repetition 2.
  // In the frequency cases 287684 reads as 0x847628 = 8681000, times 100 gives 868100000 Hz. The
  // answer FF3F has margin 63 - 64 = -1.
  const Case cases[] = {
      {false, "0207 03", R"([{"cid":"LinkCheckReq","payload":{"margin":7,"gwCnt":3}}])"},
      {false, "0350FF0001",
       R"([{"cid":"LinkADRReq","payload":{"dataRate":5,"txPower":0,"chMask":[true,true,true,true,true,true,true,)"
       R"(true,false,false,false,false,false,false,false,false],"redundancy":{"chMaskCntl":0,"nbRep":1}}}])"},
      {false, "03 A3 0180 72",
       R"([{"cid":"LinkADRReq","payload":{"dataRate":10,"txPower":3,"chMask":[true,false,false,false,false,false,)"
       R"(false,false,false,false,false,false,false,false,false,true],"redundancy":{"chMaskCntl":7,"nbRep":2}}}])"},
      {false, "040F", R"([{"cid":"DutyCycleReq","payload":{"maxDCycle":15}}])"},
      {false, "05 13 287684",
       R"([{"cid":"RXParamSetupReq","payload":{"frequency":868100000,"dlSettings":{"rx2DataRate":3,"rx1DROffset":1}}}])"},
      {false, "06", R"([{"cid":"DevStatusReq","payload":null}])"},
      {false, "07 03 287684 50",
       R"([{"cid":"NewChannelReq","payload":{"chIndex":3,"freq":868100000,"maxDR":5,"minDR":0}}])"},
      {false, "0805", R"([{"cid":"RXTimingSetupReq","payload":{"delay":5}}])"},
      {false, "091A",
       R"([{"cid":"TXParamSetupReq","payload":{"downlinkDwellTime":0,"uplinkDwellTime":1,"maxEIRP":26}}])"},
      {false, "0A02287684", R"([{"cid":"DLChannelReq","payload":{"chIndex":2,"freq":868100000}}])"},
      {true, "0208", R"([{"cid":"LinkCheckReq","payload":null},{"cid":"RXTimingSetupReq","payload":null}])"},
      {true, "0307",
       R"([{"cid":"LinkADRReq","payload":{"channelMaskAck":true,"dataRateAck":true,"powerAck":true}}])"},
      {true, "0505",
       R"([{"cid":"RXParamSetupReq","payload":{"channelAck":true,"rx2DataRateAck":false,"rx1DROffsetAck":true}}])"},
      {true, "06FF3F", R"([{"cid":"DevStatusReq","payload":{"battery":255,"margin":-1}}])"},
      {true, "0702",
       R"([{"cid":"NewChannelReq","payload":{"channelFrequencyOK":false,"dataRateRangeOK":true}}])"},
      {true, "0A02",
       R"([{"cid":"DLChannelReq","payload":{"uplinkFrequencyExists":true,"channelFrequencyOK":false}}])"},
      {true, "04 09", R"([{"cid":"DutyCycleReq","payload":null},{"cid":"TXParamSetupReq","payload":null}])"},
      {false, "80 FF", R"js([{"cid":"CID(128)","payload":null},{"cid":"CID(255)","payload":null}])js"},
  };
  // The same hex is both input and expected output, so a case must not set bits that a decoder
  // drops. A LinkADRReq ending in F2, for instance, would come back ending in 72.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::vector<MACCommand> commands = Read(c.uplink, c.hex);
    EXPECT_EQ(JSONOf(commands), c.json);
    EXPECT_EQ(Encode(commands), Hex(c.hex));
  }
}

// Several cases break more than one limit at once and so pin the order of the checks: with all
// four LinkADRReq fields too large, DataRate is reported first, then TXPower, NbRep and ChMaskCntl
// as the earlier ones are corrected.
TEST(MACCommand, EncoderRangeChecks) {
  // The channel mask keeps its default of no enabled channels, which is why the accepted case has
  // 0000 in the middle: FF for rate and power, 0000 for the mask, 7F for control 7 and repetition
  // 15.
  auto adr = [](uint8_t dr, uint8_t power, uint8_t cntl, uint8_t rep) {
    auto p = std::make_unique<LinkADRReqPayload>();
    p->DataRate = dr;
    p->TXPower = power;
    p->Redundancy.ChMaskCntl = cntl;
    p->Redundancy.NbRep = rep;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  // The settings byte precedes the frequency on the wire: offset 1 and data rate 3 give 13,
  // followed by 287684.
  auto rx2 = [](uint32_t hz, uint8_t dr, uint8_t offset) {
    auto p = std::make_unique<RX2SetupReqPayload>();
    p->Frequency = hz;
    p->DLSettings.RX2DataRate = dr;
    p->DLSettings.RX1DROffset = offset;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  // ChIndex stays zero and accounts for the leading 00 of the accepted encoding.
  auto channel = [](uint32_t hz, uint8_t max, uint8_t min) {
    auto p = std::make_unique<NewChannelReqPayload>();
    p->Freq = hz;
    p->MaxDR = max;
    p->MinDR = min;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  auto dl = [](uint32_t hz) {
    auto p = std::make_unique<DLChannelReqPayload>();
    p->Freq = hz;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  auto duty = [](uint8_t v) {
    auto p = std::make_unique<DutyCycleReqPayload>();
    p->MaxDCycle = v;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  // Battery stays zero, so the first encoded byte is 00 and the second shows how the margin is
  // packed: -32 becomes 64 - 32 = 32, or 0x20.
  auto margin = [](int8_t v) {
    auto p = std::make_unique<DevStatusAnsPayload>();
    p->Margin = v;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  auto delay = [](uint8_t v) {
    auto p = std::make_unique<RXTimingSetupReqPayload>();
    p->Delay = v;
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  // The two dwell times differ on purpose: downlink 1 sets bit 5, while uplink 2 leaves bit 4
  // clear. The first table entry, 8, therefore encodes as 20 and the last, 36, at position 15, as
  // 2F.
  auto eirp = [](uint8_t v) {
    auto p = std::make_unique<TXParamSetupReqPayload>();
    p->MaxEIRP = v;
    p->DownlinkDwelltime = 1;
    p->UplinkDwellTime = 2;  // only 1 sets the bit
    return std::unique_ptr<MACCommandPayload>(std::move(p));
  };
  // The smallest multiple of 100 whose hundredth, 0x1000000, no longer fits in 3 bytes. The
  // product 1677721600 still fits in uint32_t. Adding 1 also breaks the multiple-of-100 rule,
  // which shows that the upper limit is tested first.
  constexpr uint32_t kTooHigh = 100u * 0x1000000;
  struct Case {
    std::unique_ptr<MACCommandPayload> payload;
    const char* result;  // hex of the encoding, or the error
  };
  // Values on both sides of a limit stand next to each other where possible, such as margins -33
  // and -32 or delays 16 and 15. The frequency 100 * 0xFFFFFF is the largest that encodes, as
  // FFFFFF.
  Case cases[] = {
      {adr(16, 16, 8, 16), "lorawan: the max value of DataRate is 15"},
      {adr(15, 16, 8, 16), "lorawan: the max value of TXPower is 15"},
      {adr(15, 15, 8, 16), "lorawan: max value of NbRep is 15"},
      {adr(15, 15, 8, 15), "lorawan: max value of ChMaskCntl is 7"},
      {adr(15, 15, 7, 15), "FF00007F"},
      {duty(16), "lorawan: only a MaxDCycle value of 0 - 15 and 255 is allowed"},
      {duty(254), "lorawan: only a MaxDCycle value of 0 - 15 and 255 is allowed"},
      {duty(255), "FF"},
      {rx2(kTooHigh + 1, 16, 8), "lorawan: max value of Frequency is 2^24-1"},
      {rx2(868100001, 16, 8), "lorawan: Frequency must be a multiple of 100"},
      {rx2(868100000, 16, 8), "lorawan: max value of RX2DataRate is 15"},
      {rx2(868100000, 3, 8), "lorawan: max value of RX1DROffset is 7"},
      {rx2(868100000, 3, 1), "13287684"},
      {margin(-33), "lorawan: min value of Margin is -32"},
      {margin(32), "lorawan: max value of Margin is 31"},
      {margin(-32), "0020"},
      {margin(31), "001F"},
      {channel(kTooHigh + 1, 16, 16), "lorawan: max value of Freq is 2^24 - 1"},
      {channel(868100001, 16, 16), "lorawan: Freq must be a multiple of 100"},
      {channel(868100000, 16, 16), "lorawan: max value of MaxDR is 15"},
      {channel(868100000, 15, 16), "lorawan: max value of MinDR is 15"},
      {channel(100u * 0xFFFFFF, 15, 15), "00FFFFFFFF"},
      {delay(16), "lorawan: the max value of Delay is 15"},
      {delay(15), "0F"},
      {eirp(9), "lorawan: invalid MaxEIRP value"},
      {eirp(8), "20"},
      {eirp(36), "2F"},
      {dl(868100050), "lorawan: Freq must be a multiple of 100"},
      {dl(kTooHigh), "lorawan: max value of Freq is 2^24 - 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Result<Bytes> encoded = c.payload->MarshalBinary();
    std::string expected = c.result;
    // Error texts start with "lorawan"; any other expectation is hex. Passing it through Hex and
    // HexString gives it the same spelling as the encoded side, so letter case in the table does
    // not matter.
    if (!expected.starts_with("lorawan")) expected = HexString(Hex(expected));
    EXPECT_EQ(encoded.ok() ? HexString(*encoded) : encoded.error().Text(), expected);
  }
}

// Covers lengths that are too short and too long, because a decoder must refuse surplus bytes as
// well. The contents of the buffer play no part: the length is tested before a field is read.
TEST(MACCommand, DecoderLengthChecks) {
  struct Case {
    std::unique_ptr<MACCommandPayload> payload;
    size_t wrong_length;
    const char* error;
  };
  Case cases[] = {
      {std::make_unique<LinkCheckAnsPayload>(), 3, "lorawan: 2 bytes of data are expected"},
      {std::make_unique<LinkADRReqPayload>(), 5, "lorawan: 4 bytes of data are expected"},
      {std::make_unique<LinkADRAnsPayload>(), 0, "lorawan: 1 byte of data is expected"},
      {std::make_unique<DutyCycleReqPayload>(), 2, "lorawan: 1 byte of data is expected"},
      {std::make_unique<RX2SetupReqPayload>(), 3, "lorawan: 4 bytes of data are expected"},
      {std::make_unique<RX2SetupAnsPayload>(), 2, "lorawan: 1 byte of data is expected"},
      {std::make_unique<DevStatusAnsPayload>(), 1, "lorawan: 2 bytes of data are expected"},
      {std::make_unique<NewChannelReqPayload>(), 4, "lorawan: 5 bytes of data are expected"},
      {std::make_unique<NewChannelAnsPayload>(), 2, "lorawan: 1 byte of data is expected"},
      {std::make_unique<RXTimingSetupReqPayload>(), 0, "lorawan: 1 byte of data is expected"},
      {std::make_unique<TXParamSetupReqPayload>(), 2, "lorawan: 1 byte of data is expected"},
      {std::make_unique<DLChannelReqPayload>(), 5, "lorawan: 4 bytes of data are expected"},
      {std::make_unique<DLChannelAnsPayload>(), 2, "lorawan: 1 byte of data is expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.payload->UnmarshalBinary(Bytes(c.wrong_length)).Text(), c.error);
  }
}

// Decoding is more lenient than encoding: a Delay of 0xFF is stored here although AppendBinary
// would refuse it. Anyone adding range checks to the decoders changes what these expectations
// describe.
TEST(MACCommand, DecoderKeepsOutOfRangeValues) {
  RXTimingSetupReqPayload timing;
  ASSERT_OK(timing.UnmarshalBinary(Hex("FF")));
  EXPECT_EQ(timing.Delay, 0xFF);
  DevStatusAnsPayload status;
  ASSERT_OK(status.UnmarshalBinary(Hex("00 FF")));
  // The byte 0xFF gives 255 - 64 = 191, which becomes 191 - 256 = -65 in the signed 8-bit field.
  EXPECT_EQ(status.Margin, -65);  // bits 6-7 are not masked
  // The mask starts with channel 15 enabled, and the input 0100 is 0x0001, so it names channel 0
  // only. Both being true afterwards shows that decoding merges into the mask.
  ChMask mask{};
  mask[15] = true;
  ASSERT_OK(mask.UnmarshalBinary(Hex("0100")));
  EXPECT_TRUE(mask[0]);
  EXPECT_TRUE(mask[15]);  // flags whose bits are clear are left as they were
}

TEST(MACCommand, IdentifierChecks) {
  // The identifier is printed in hexadecimal without a prefix or padding, so 11 appears as "b".
  EXPECT_EQ(MACCommand(0).MarshalBinary().error().Text(), "lorawan: invalid CID 0");
  EXPECT_EQ(MACCommand(11).MarshalBinary().error().Text(), "lorawan: invalid CID b");
  EXPECT_EQ(*MACCommand(0x80).MarshalBinary(), Hex("80"));

  // An identifier on its own is accepted in both directions, although the table has a payload
  // record for LinkADRReq in each. The payload is then null, not a zero-valued record.
  for (bool uplink : {false, true}) {
    MACCommand bare;
    ASSERT_OK(bare.UnmarshalBinary(uplink, Hex("03")));
    EXPECT_EQ(bare.CID, LinkADRReq);
    EXPECT_FALSE(bare.Payload);
  }
  // One command object is reused through the failures below, so each expectation also depends on
  // what the earlier calls left in it.
  MACCommand c;
  EXPECT_EQ(c.UnmarshalBinary(true, {}).Text(), "lorawan: at least 1 byte of data is expected");
  EXPECT_EQ(c.UnmarshalBinary(true, Hex("7F00")).Text(), "lorawan: invalid CID 7f");
  EXPECT_EQ(c.CID, 0x7F);  // stored before the range test
  // Without the trailing 00 this uplink would be a valid bare request. The payload byte forces a
  // table lookup, which fails because an uplink LinkCheckReq has no record.
  EXPECT_EQ(c.UnmarshalBinary(true, Hex("0200")).Text(),
            "lorawan: payload unknown for uplink=true and CID=LinkCheckReq");
  EXPECT_EQ(c.UnmarshalBinary(false, Hex("02 000000")).Text(), "lorawan: 2 bytes of data are expected");
  EXPECT_NE(c.Payload.As<LinkCheckAnsPayload>(), nullptr);  // the payload object stays
}

// Looks up the same identifier in both directions: 6 has no record as a downlink request but a
// 2-byte record as an uplink answer.
TEST(MACCommand, TableLookup) {
  EXPECT_EQ(GetMACPayloadAndSize(false, DevStatusReq).error().Text(),
            "lorawan: payload unknown for uplink=false and CID=DevStatusReq");
  EXPECT_EQ(GetMACPayloadAndSize(true, 0x80).error().Text(), "lorawan: payload unknown for uplink=true and CID=CID(128)");
  Result<MACPayloadAndSize> found = GetMACPayloadAndSize(false, NewChannelReq);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->size, 5);
  EXPECT_NE(dynamic_cast<NewChannelReqPayload*>(found->payload.get()), nullptr);
  // Every lookup gives a new, zero-valued object.
  Result<MACPayloadAndSize> again = GetMACPayloadAndSize(false, NewChannelReq);
  // The first result still owns its object at this point, so different addresses prove that two
  // objects exist.
  EXPECT_NE(again->payload.get(), found->payload.get());
  EXPECT_EQ(GetMACPayloadAndSize(true, DevStatusAns)->size, 2);
}

TEST(MACCommand, IdentifierNames) {
  const char* names[] = {"LinkCheckReq",  "LinkADRReq",       "DutyCycleReq",    "RXParamSetupReq", "DevStatusReq",
                         "NewChannelReq", "RXTimingSetupReq", "TXParamSetupReq", "DLChannelReq"};
  // Identifiers start at 2 and the array at 0, hence the shift; a new name has to be inserted at
  // its identifier minus 2.
  for (uint8_t cid = 2; cid <= 10; cid++) EXPECT_EQ(CID(cid).String(), names[cid - 2]);
  EXPECT_EQ(CID(11).String(), "CID(11)");
  EXPECT_EQ(*CID(0).MarshalText(), "CID(0)");
}

TEST(MACCommand, ReadingStopsAtAnUndecodableCommand) {
  // Has to exist before the read, so that the warning lands in it.
  CapturedWarnings warnings;
  // The first 06 is a request without payload. 0C is no valid identifier, and since its length is
  // therefore unknown the following 06 is not tried, leaving one command and one warning.
  std::vector<MACCommand> commands = Read(false, "06 0C 06");
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_EQ(warnings.lines().size(), 1u);
  EXPECT_EQ(warnings.lines()[0],
            "warning: unmarshal mac-command error (skipping remaining mac-command bytes): lorawan: invalid CID c");
  std::vector<MACCommand> kept{MACCommand(LinkCheckReq)};
  // 06 decodes and is appended, then 02 announces two payload bytes where only 07 is left. Unlike
  // an invalid identifier, this is returned as an error, yet the command already read remains in
  // the list.
  EXPECT_EQ(ReadMACCommands(false, Hex("06 0207"), kept).Text(), "lorawan: not enough remaining bytes");
  EXPECT_EQ(kept.size(), 2u);  // appended after what the list held
}

// Copying a command has to clone its payload. If both copies shared one object, writing 2 through
// b would also change the count seen through a.
TEST(MACCommand, CopiesAreDeep) {
  auto payload = std::make_unique<LinkCheckAnsPayload>();
  payload->GwCnt = 1;
  MACCommand a(LinkCheckAns, std::move(payload));
  MACCommand b = a;
  b.Payload.As<LinkCheckAnsPayload>()->GwCnt = 2;
  EXPECT_EQ(a.Payload.As<LinkCheckAnsPayload>()->GwCnt, 1);
}

}  // namespace
}  // namespace vyn::lorawan
