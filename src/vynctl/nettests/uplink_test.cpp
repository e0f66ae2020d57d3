// `uplink` against a fake Router found through a fake Discovery server: the
// exact frame it sends, the receive metadata and gateway identity with it,
// how it reads the downlink that comes back, and the token of the gateway
// it plays.
#include "vynctl/nettests/simulation_fixture.h"

namespace vyn::nettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One session for both the command line and the expected frames; the address is written most
// significant byte first and goes out reversed, as DE C0 A1 26.
constexpr const char* kDevAddr = "26A1C0DE";
constexpr const char* kNwkSKey = "5A1C3E7F90B2D4F6081A2C3E5F708192";
constexpr const char* kAppSKey = "C0FFEE00112233445566778899AABBCC";

// `extra` begins with the frame counter, followed by the optional payload and flags, because the
// address and the two keys are filled in here.
std::vector<std::string> UplinkArgs(std::vector<std::string> extra) {
  std::vector<std::string> args = {"uplink", kDevAddr, kNwkSKey, kAppSKey};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Each row is one run whose payload must equal DataFrame::Encode byte for byte. Counter 70000 is
// 0x11170: the frame shows only 0x1170, but the keystream and MIC take the full value, so a tool
// that cut it to 16 bits would fail here. Counter -1 wraps to 4294967295. Without a payload the
// port is 0, with one it is 1. The 18-byte payload needs a second cipher block, which catches a
// block index that does not advance.
TEST_F(GatewaySimulation, UplinkSendsTheExactFrame) {
  router_.end_on_uplink = true;  // answers at once: no downlink will come
  StartRouter();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    DataFrame expected;
  } cases[] = {
      {"no payload", UplinkArgs({"1"}), {.mhdr = 0x40, .fcnt = 1, .port = 0}},
      {"payload on port 1", UplinkArgs({"2", "0102"}), {.mhdr = 0x40, .fcnt = 2, .port = 1, .plain = {1, 2}}},
      {"confirmed with ACK", UplinkArgs({"3", "A0B1C2", "--confirmed", "--ack"}),
       {.mhdr = 0x80, .fctrl = 0x20, .fcnt = 3, .port = 1, .plain = {0xA0, 0xB1, 0xC2}}},
      {"32-bit counter", UplinkArgs({"70000", "FF"}), {.mhdr = 0x40, .fcnt = 70000, .port = 1, .plain = {0xFF}}},
      {"counter -1", UplinkArgs({"-1"}), {.mhdr = 0x40, .fcnt = 4294967295u, .port = 0}},
      {"a payload of two blocks", UplinkArgs({"9", "000102030405060708090A0B0C0D0E0F1011"}),
       {.mhdr = 0x40, .fcnt = 9, .port = 1, .plain = Hex("000102030405060708090A0B0C0D0E0F1011")}},
  };
  // router_ lives through all rows and keeps what it received, so the total must grow by exactly
  // one per run.
  size_t sent = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.expected.dev_addr = kDevAddr;
    c.expected.crypt_key = kAppSKey;
    c.expected.mic_key = kNwkSKey;
    auto r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Sent uplink to Router"));
    EXPECT_THAT(r.out, HasSubstr("Did not receive downlink"));
    auto uplinks = router_.Uplinks();
    ASSERT_EQ(uplinks.size(), ++sent);
    const std::string& payload = uplinks.back().payload();
    EXPECT_EQ(Text(Bytes(payload.begin(), payload.end())), Text(c.expected.Encode()));
  }
}

TEST_F(GatewaySimulation, UplinkCarriesTheFixedMetadataAndTheDevToken) {
  router_.end_on_uplink = true;
  StartRouter();
  auto r = Run(UplinkArgs({"1"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Discovering Router..."));
  EXPECT_THAT(r.out, HasSubstr("Connecting with Router..."));
  EXPECT_THAT(r.out, HasSubstr("Connected to Router"));
  EXPECT_THAT(r.out, HasSubstr("Adding Router server"));
  EXPECT_THAT(r.out, HasSubstr("Router=vyn-router-eu"));

  auto uplinks = router_.Uplinks();
  ASSERT_EQ(uplinks.size(), 1u);
  const ::router::UplinkMessage& up = uplinks[0];
  // The uplink carries the raw payload alone, with no decoded message beside it.
  EXPECT_FALSE(up.has_message());
  EXPECT_FALSE(up.has_trace());
  EXPECT_EQ(up.gateway_metadata().gateway_id(), "dev");
  EXPECT_EQ(up.gateway_metadata().frequency(), 868100000u);
  EXPECT_EQ(up.gateway_metadata().rssi(), -25.0f);
  EXPECT_EQ(up.gateway_metadata().snr(), 5.0f);
  EXPECT_EQ(up.gateway_metadata().timestamp(), 0u);
  ASSERT_TRUE(up.protocol_metadata().has_lorawan());
  EXPECT_EQ(up.protocol_metadata().lorawan().modulation(), ::lorawan::LORA);
  EXPECT_EQ(up.protocol_metadata().lorawan().data_rate(), "SF7BW125");
  EXPECT_EQ(up.protocol_metadata().lorawan().coding_rate(), "4/5");
  EXPECT_EQ(up.protocol_metadata().lorawan().f_cnt(), 0u);

  // The gateway "dev" uses the gateway-token setting on every stream, and
  // the account server is not asked.
  auto calls = router_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const GatewayCall& call : calls) {
    SCOPED_TRACE(call.method);
    EXPECT_EQ(call.id, "dev");
    EXPECT_EQ(call.token, kDevGatewayToken);
  }
  // Other account requests are allowed; what must not appear is one for a gateway, such as the
  // token lookup.
  for (const auto& req : account_.Requests()) EXPECT_THAT(req.path, Not(HasSubstr("/gateways/")));
}

TEST_F(GatewaySimulation, UplinkPrintsTheDownlink) {
  // `downlink` sets the direction byte to 1 in the cipher and MIC blocks; a frame built with 0
  // would carry a different MIC. The downlink counter 5 is unrelated to the uplink's 4.
  DataFrame down{.mhdr = 0x60, .dev_addr = kDevAddr, .fcnt = 5, .port = 2, .plain = {0xAB, 0xCD},
                 .crypt_key = kAppSKey, .mic_key = kNwkSKey, .downlink = true};
  router_.answer = Downlink(down.Encode());
  StartRouter();
  auto r = Run(UplinkArgs({"4", "01"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Received Downlink"));
  EXPECT_THAT(r.out, HasSubstr("Payload=ABCD"));
  EXPECT_THAT(r.out, HasSubstr("FCnt=5"));
  EXPECT_THAT(r.out, HasSubstr("FPort=2"));
  EXPECT_THAT(r.out, Not(HasSubstr("Did not receive downlink")));
}

TEST_F(GatewaySimulation, UplinkRefusesADownlinkItCannotRead) {
  // Only the MIC key differs from the session; the encryption key is right, so the refusal must
  // come from the signature check.
  DataFrame foreign{.mhdr = 0x60, .dev_addr = kDevAddr, .fcnt = 5, .port = 2, .plain = {1},
                    .crypt_key = kAppSKey, .mic_key = "00112233445566778899AABBCCDDEEFF", .downlink = true};
  // A join request signed with the session's NwkSKey: a valid MIC, but no
  // data frame.
  Bytes join = Hex("00" "0807060504030201" "1817161514131211" "3412");
  // A join request is signed as it stands, without the block that Encode puts in front of a data
  // frame. Its MIC passes, which leaves the missing MAC payload as the reason for refusal.
  Bytes mic = MIC(kNwkSKey, join);
  join.insert(join.end(), mic.begin(), mic.end());
  struct Case {
    const char* name;
    Bytes frame;
    const char* error;
  } cases[] = {
      {"another device's key", foreign.Encode(), "Invalid MIC"},
      {"too short", {0x60, 1, 2}, "Invalid MIC"},
      {"a join request", join, "No MACPayload"},
  };
  // Start alone, since each row below brings its own Router.
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRouter router;
    router.answer = Downlink(c.frame);
    grpctest::TestServer server({&router});
    discovery_.known = {Announced("router", "vyn-router-eu", server.Address())};
    auto r = Run(UplinkArgs({"4"}));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr("Could not unmarshal downlink"));
    EXPECT_THAT(r.out + r.err, HasSubstr(c.error));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("Received Downlink")));
  }
}

// Neither `answer` nor `end_on_uplink` is set, so the command has to stop waiting by itself. That
// counts as success, and the single recorded uplink shows that nothing was sent again.
TEST_F(GatewaySimulation, UplinkWithoutAnswerWaitsOnce) {
  StartRouter();
  auto r = Run(UplinkArgs({"6"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Sent uplink to Router"));
  EXPECT_THAT(r.out, HasSubstr("Did not receive downlink"));
  EXPECT_EQ(router_.Uplinks().size(), 1u);
}

// Every row must fail with status 1 before an uplink leaves. "26A1C0" is three bytes instead of
// four, "123" has an odd number of digits, and 99999999999999999999 does not fit in 64 bits. The
// 247-byte payload makes a frame of 9 + 247 = 256 bytes before the MIC, one more than the length
// byte of the MIC block can hold.
TEST_F(GatewaySimulation, UplinkArgumentErrors) {
  StartRouter();
  // Discovery finds this entry, but dialling it fails; the two rows that use it check the cause
  // and the outcome in the output.
  discovery_.known.push_back(Announced("router", "no-address", ""));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"uplink", "26A1C0", kNwkSKey, kAppSKey, "1"}, "Invalid DevAddr"},
      {{"uplink", kDevAddr, "00", kAppSKey, "1"}, "Invalid NwkSKey"},
      {{"uplink", kDevAddr, kNwkSKey, "xyz", "1"}, "Invalid AppSKey"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey, "abc"}, "Invalid FCnt"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey, "1.5"}, "Invalid FCnt"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey, "99999999999999999999"}, "Invalid FCnt"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey, "1", "123"}, "Invalid Payload"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey, "1", std::string(2 * 247, 'A')}, "too long for the MIC"},
      {{"uplink", kDevAddr, kNwkSKey, kAppSKey}, "Invalid number of arguments"},
      {UplinkArgs({"1", "--router-id", "unknown-router"}), "Could not get Router from Discovery"},
      {UplinkArgs({"1", "--router-id", "no-address"}), "No address known for this component"},
      {UplinkArgs({"1", "--router-id", "no-address"}), "Could not connect to Router"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message));
  }
  EXPECT_TRUE(router_.Uplinks().empty());
}

// Another gateway than "dev" plays with its own token from the account
// server; when that cannot be had, the uplink still goes, without a token.
TEST_F(GatewaySimulation, TokenOfAnotherGateway) {
  router_.end_on_uplink = true;
  StartRouter();
  // An answered but empty token falls back to the gateway-token setting without a warning; an
  // error from the account server leads to an empty token and a warning.
  OnGatewayToken("my-gw", GatewayTokenReply("my-gw-token"));
  OnGatewayToken("no-token-gw", GatewayTokenReply(""));
  OnGatewayToken("broken-gw", testing::Reply::Error(500, 500, "token store down"));
  struct Case {
    const char* gateway;
    const char* token;
    bool warned;
  } cases[] = {
      {"my-gw", "my-gw-token", false},
      {"no-token-gw", kDevGatewayToken, false},
      {"broken-gw", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gateway);
    // A new Router for each row keeps the recorded calls of one gateway apart from the next.
    FakeRouter router;
    router.end_on_uplink = true;
    grpctest::TestServer server({&router});
    discovery_.known = {Announced("router", "vyn-router-eu", server.Address())};
    auto r = Run(UplinkArgs({"1", "--gateway-id", c.gateway}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(account_.RequestsTo("GET", std::string("/api/v2/gateways/") + c.gateway + "/token").size(), 1u);
    // Comparing with `warned` checks absence as well as presence.
    EXPECT_EQ(r.out.find("Could not get gateway token") != std::string::npos, c.warned) << r.out;
    EXPECT_EQ(r.out.find("Trying without token. Your message may not be processed by the router") !=
                  std::string::npos,
              c.warned);
    ASSERT_EQ(router.Uplinks().size(), 1u);
    EXPECT_EQ(router.Uplinks()[0].gateway_metadata().gateway_id(), c.gateway);
    for (const GatewayCall& call : router.Calls()) {
      SCOPED_TRACE(call.method);
      EXPECT_EQ(call.id, c.gateway);
      // Holds for "broken-gw" too: its token is sent as an empty value, not left out.
      EXPECT_TRUE(call.has_token);
      EXPECT_EQ(call.token, c.token);
    }
  }
}

}  // namespace
}  // namespace vyn::nettest
