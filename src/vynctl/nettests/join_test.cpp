// `join` against a fake Router found through a fake Discovery server: the
// join request it sends, and what it makes of the answers a Router may give
// (a join-accept of the device, one signed with another key, a downlink
// without join-accept, the end of the stream, nothing). Join-accepts and
// session keys are computed with the openssl command line.
#include "vynctl/nettests/simulation_fixture.h"

namespace vyn::nettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kAppEUI = "0A1B2C3D4E5F6071";
constexpr const char* kDevEUI = "1122334455667788";
constexpr const char* kAppKey = "8E3A1F0C6B2D49F7A05C1E3D7B9F2468";
constexpr const char* kDevNonce = "3F7A";

// The join-accept's values as they travel: AppNonce, NetID, DevAddr (least
// significant byte first), DLSettings, RxDelay.
const Bytes kAppNonceOnAir = Hex("5E6F70");
const Bytes kNetIDOnAir = Hex("130000");
constexpr const char* kAcceptedDevAddr = "26A1C0DE";

// A join-accept frame: the MIC over MHDR and the plain fields signed with
// `mic_key`, the fields and MIC "encrypted" with AES decryption under the
// AppKey, as LoRaWAN 1.0 does so that the device only needs encryption.
Bytes JoinAccept(std::string_view mic_key) {
  Bytes plain = kAppNonceOnAir;
  plain.insert(plain.end(), kNetIDOnAir.begin(), kNetIDOnAir.end());
  Bytes addr = Reversed(Hex(kAcceptedDevAddr));
  plain.insert(plain.end(), addr.begin(), addr.end());
  plain.push_back(0x00);  // DLSettings
  plain.push_back(0x01);  // RxDelay
  Bytes signed_part = {0x20};
  signed_part.insert(signed_part.end(), plain.begin(), plain.end());
  Bytes mic = MIC(mic_key, signed_part);
  plain.insert(plain.end(), mic.begin(), mic.end());
  Bytes frame = {0x20};
  Bytes hidden = ECB(kAppKey, plain, /*decrypt=*/true);
  frame.insert(frame.end(), hidden.begin(), hidden.end());
  return frame;
}

// A session key: AES(AppKey, kind | AppNonce | NetID | DevNonce | padding),
// every value as it travels.
std::string SessionKey(uint8_t kind) {
  Bytes block = {kind};
  block.insert(block.end(), kAppNonceOnAir.begin(), kAppNonceOnAir.end());
  block.insert(block.end(), kNetIDOnAir.begin(), kNetIDOnAir.end());
  Bytes nonce = Reversed(Hex(kDevNonce));
  block.insert(block.end(), nonce.begin(), nonce.end());
  block.resize(16, 0);
  return Text(ECB(kAppKey, block));
}

std::vector<std::string> JoinArgs(const std::string& dev_nonce = kDevNonce) {
  return {"join", kAppEUI, kDevEUI, kAppKey, dev_nonce};
}

TEST_F(GatewaySimulation, JoinSendsTheSignedRequest) {
  router_.end_on_uplink = true;
  StartRouter();
  struct Case {
    std::string dev_nonce;
    std::string on_air;
  } cases[] = {{kDevNonce, "7A3F"}, {"", "0000"}};
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dev_nonce);
    auto r = Run(JoinArgs(c.dev_nonce));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Sent uplink to Router"));
    Bytes expected = Hex(std::string("00") + Text(Reversed(Hex(kAppEUI))) + Text(Reversed(Hex(kDevEUI))) + c.on_air);
    Bytes mic = MIC(kAppKey, expected);
    expected.insert(expected.end(), mic.begin(), mic.end());
    ASSERT_EQ(expected.size(), 23u);

    auto uplinks = router_.Uplinks();
    ASSERT_EQ(uplinks.size(), ++sent);
    const ::router::UplinkMessage& up = uplinks.back();
    EXPECT_EQ(Text(Bytes(up.payload().begin(), up.payload().end())), Text(expected));
    // The decoded form travels with the bytes.
    ASSERT_TRUE(up.message().has_lorawan());
    const auto& request = up.message().lorawan().join_request_payload();
    EXPECT_EQ(Text(Bytes(request.app_eui().begin(), request.app_eui().end())), kAppEUI);
    EXPECT_EQ(Text(Bytes(request.dev_eui().begin(), request.dev_eui().end())), kDevEUI);
    EXPECT_EQ(Text(Bytes(request.dev_nonce().begin(), request.dev_nonce().end())),
              c.dev_nonce.empty() ? "0000" : c.dev_nonce);
    EXPECT_EQ(up.gateway_metadata().gateway_id(), "dev");
    EXPECT_EQ(up.protocol_metadata().lorawan().data_rate(), "SF7BW125");
  }
}

TEST_F(GatewaySimulation, JoinReadsTheAnswer) {
  Start();
  ::router::DownlinkMessage no_lorawan;
  no_lorawan.set_payload(std::string(1, '\x20') + std::string(16, '\x01'));
  DataFrame data{.mhdr = 0x60, .dev_addr = kAcceptedDevAddr, .fcnt = 1, .port = 1, .plain = {1},
                 .crypt_key = kAppKey, .mic_key = kAppKey, .downlink = true};
  struct Case {
    const char* name;
    std::optional<::router::DownlinkMessage> answer;
    int status;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"the device's join-accept", Downlink(JoinAccept(kAppKey)), 0,
       {"Received JoinAccept", std::string("DevAddr=") + kAcceptedDevAddr, "NwkSKey=" + SessionKey(0x01),
        "AppSKey=" + SessionKey(0x02)},
       {"Did not receive"}},
      {"a join-accept signed with another key", Downlink(JoinAccept("00112233445566778899AABBCCDDEEFF")), 1,
       {"Could not unmarshal downlink", "Invalid MIC"},
       {"Received JoinAccept", SessionKey(0x01), SessionKey(0x02)}},
      {"no LoRaWAN message", no_lorawan, 0, {"Did not receive JoinAccept", "No JoinAccept in downlink"},
       {"Received JoinAccept"}},
      {"a data downlink", Downlink(data.Encode()), 0, {"Did not receive JoinAccept", "No JoinAccept in downlink"},
       {"Received JoinAccept"}},
      {"the stream ends", std::nullopt, 0, {"Did not receive downlink"}, {"Received JoinAccept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRouter router;
    router.answer = c.answer;
    router.end_on_uplink = !c.answer;
    grpctest::TestServer server({&router});
    discovery_.known = {Announced("router", "vyn-router-eu", server.Address())};
    auto r = Run(JoinArgs());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& text : c.present) EXPECT_THAT(r.out + r.err, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(r.out + r.err, Not(HasSubstr(text)));
    EXPECT_EQ(router.Uplinks().size(), 1u);
  }
}

TEST_F(GatewaySimulation, JoinWithoutAnswerWaitsOnce) {
  StartRouter();
  auto r = Run(JoinArgs());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Did not receive downlink"));
  EXPECT_THAT(r.out, Not(HasSubstr("Received JoinAccept")));
}

TEST_F(GatewaySimulation, JoinArgumentsAndGateway) {
  router_.end_on_uplink = true;
  StartRouter();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"join", "0A1B", kDevEUI, kAppKey, kDevNonce}, "Could not parse AppEUI"},
      {{"join", kAppEUI, "zz", kAppKey, kDevNonce}, "Could not parse DevEUI"},
      {{"join", kAppEUI, kDevEUI, "8E3A", kDevNonce}, "Could not parse AppKey"},
      {{"join", kAppEUI, kDevEUI, kAppKey, "123"}, "Could not parse DevNonce"},
      {{"join", kAppEUI, kDevEUI, kAppKey}, "Invalid number of arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message));
  }
  EXPECT_TRUE(router_.Uplinks().empty());

  // The flag names the gateway played, whose token comes from the account
  // server.
  OnGatewayToken("my-gw", GatewayTokenReply("my-gw-token"));
  auto r = Run({"join", kAppEUI, kDevEUI, kAppKey, kDevNonce, "--gateway-id", "my-gw"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(router_.Uplinks().size(), 1u);
  EXPECT_EQ(router_.Uplinks()[0].gateway_metadata().gateway_id(), "my-gw");
  for (const GatewayCall& call : router_.Calls()) {
    EXPECT_EQ(call.id, "my-gw");
    EXPECT_EQ(call.token, "my-gw-token");
  }
}

}  // namespace
}  // namespace vyn::nettest
