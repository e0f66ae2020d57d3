// The set-up of the gateway simulation tests (`uplink`, `join`): the fake
// Router announced by the fake Discovery server, a logged-in sandbox whose
// `gateway-token` setting is known, and LoRaWAN frames computed with the
// openssl command line, which shares no code with the tool's frame codec.
//
//   GatewaySimulation: router_.answer = ...; StartRouter(); Run({"uplink", ...})
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vynctl/nettests/fake_router.h"
#include "vynctl/nettests/fixture.h"

namespace vyn::nettest {

using Bytes = std::vector<uint8_t>;

// The `gateway-token` setting of every run.
inline constexpr const char* kDevGatewayToken = "vyn-dev-gateway-token";

class GatewaySimulation : public NetworkFixture {
 protected:
  // Starts the fake Router, announces it as "vyn-router-eu" and logs in.
  void StartRouter();
  // Scripts the account server's answer to the token request of a gateway
  // (and the scoped token that request is made with).
  void OnGatewayToken(const std::string& gateway_id, testing::Reply reply);
  // An answer with that access token.
  static testing::Reply GatewayTokenReply(const std::string& access_token);

  FakeRouter router_;
  std::unique_ptr<grpctest::TestServer> router_server_;
};

// Bytes of hexadecimal text; the bytes in reversed order.
Bytes Hex(std::string_view text);
Bytes Reversed(Bytes bytes);
std::string Text(const Bytes& bytes);  // upper-case hexadecimal

// A LoRaWAN 1.0 data frame, by the openssl oracle: MHDR, the address (given
// most significant byte first), FCtrl, the low 16 bits of `fcnt`, the port
// when given, `plain` encrypted with `crypt_key` and the MIC signed with
// `mic_key`; the keystream and the MIC use all 32 bits of `fcnt`.
struct DataFrame {
  uint8_t mhdr = 0x40;
  std::string dev_addr{};
  uint8_t fctrl = 0;
  uint32_t fcnt = 0;
  std::optional<uint8_t> port{};
  Bytes plain{};
  std::string crypt_key{};
  std::string mic_key{};
  bool downlink = false;
  Bytes Encode() const;
};

// A downlink message carrying `frame`, marked as a LoRaWAN transmission.
::router::DownlinkMessage Downlink(const Bytes& frame);

// The openssl tool's AES-128-ECB and AES-CMAC (first four bytes: a MIC).
Bytes ECB(std::string_view key, const Bytes& input, bool decrypt = false);
Bytes MIC(std::string_view key, const Bytes& input);

}  // namespace vyn::nettest
