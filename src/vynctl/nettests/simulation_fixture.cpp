/*
 * Puts a fake Router behind the fake Discovery server for simulated gateway runs, scripts the
 * account server's token answers, and computes LoRaWAN frames to compare with. The frame side
 * turns hex fields into bytes, encrypts the payload by XOR with a keystream made by ECB, then
 * signs the result with a truncated CMAC. Block builds the input for both steps, so they share one
 * view of direction, address and counter.
 */
#include "vynctl/nettests/simulation_fixture.h"

#include <algorithm>

#include "lorawan/test_helpers.h"

namespace vyn::nettest {

void GatewaySimulation::StartRouter() {
  // Started before the announcement, which needs the address the server listens on.
  router_server_ = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&router_});
  discovery_.known = {Announced("router", "vyn-router-eu", router_server_->Address())};
  box_.Env()["VYNCTL_GATEWAY_TOKEN"] = kDevGatewayToken;
  Start();
}

void GatewaySimulation::OnGatewayToken(const std::string& gateway_id, testing::Reply reply) {
  account_.On("POST", "/users/restrict-token", testing::Reply::JSON(200, R"({"access_token":"scoped-for-gateway"})"));
  account_.On("GET", "/api/v2/gateways/" + gateway_id + "/token", std::move(reply));
}

testing::Reply GatewaySimulation::GatewayTokenReply(const std::string& access_token) {
  // The token is pasted in unescaped, so it must hold no quote or backslash; an empty one still
  // gives valid JSON.
  return testing::Reply::JSON(200, R"({"access_token":")" + access_token + R"(","expires_in":3600})");
}

Bytes Hex(std::string_view text) { return lorawan::testing::Hex(text); }

Bytes Reversed(Bytes bytes) {
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

std::string Text(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

Bytes ECB(std::string_view key, const Bytes& input, bool decrypt) {
  return lorawan::testing::OpenSSLECB(key, input, decrypt);
}

Bytes MIC(std::string_view key, const Bytes& input) {
  Bytes tag = lorawan::testing::OpenSSLCMAC(key, input);
  tag.resize(4);
  return tag;
}

namespace {

void AppendLE32(Bytes& out, uint32_t v) {
  // Low byte first: 70000 (0x00011170) becomes 70 11 01 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The blocks A_i or B_0 of the payload cipher and the data MIC.
Bytes Block(uint8_t first, bool downlink, const Bytes& addr_le, uint32_t fcnt, uint8_t last) {
  // Six bytes here, four of address, four of counter and two at the end make one 16-byte AES
  // block, so the address must be four bytes long.
  Bytes b = {first, 0, 0, 0, 0, static_cast<uint8_t>(downlink ? 1 : 0)};
  b.insert(b.end(), addr_le.begin(), addr_le.end());
  AppendLE32(b, fcnt);
  b.push_back(0);
  b.push_back(last);
  return b;
}

}  // namespace

Bytes DataFrame::Encode() const {
  const Bytes addr_le = Reversed(Hex(dev_addr));
  Bytes frame = {mhdr};
  frame.insert(frame.end(), addr_le.begin(), addr_le.end());
  frame.push_back(fctrl);
  frame.push_back(static_cast<uint8_t>(fcnt));
  frame.push_back(static_cast<uint8_t>(fcnt >> 8));
  if (port) frame.push_back(*port);
  if (!plain.empty()) {
    Bytes blocks;
    // Blocks count from 1, not 0: 18 payload bytes take blocks 1 and 2, and the unused end of the
    // keystream is dropped.
    for (size_t i = 0; i * 16 < plain.size(); ++i) {
      Bytes a = Block(0x01, downlink, addr_le, fcnt, static_cast<uint8_t>(i + 1));
      blocks.insert(blocks.end(), a.begin(), a.end());
    }
    Bytes stream = ECB(crypt_key, blocks);
    for (size_t i = 0; i < plain.size(); ++i) frame.push_back(plain[i] ^ stream[i]);
  }
  // The last byte is the frame length before the MIC is added, so the frame must be at most 255
  // bytes here.
  Bytes signed_part = Block(0x49, downlink, addr_le, fcnt, static_cast<uint8_t>(frame.size()));
  signed_part.insert(signed_part.end(), frame.begin(), frame.end());
  Bytes mic = MIC(mic_key, signed_part);
  frame.insert(frame.end(), mic.begin(), mic.end());
  return frame;
}

::router::DownlinkMessage Downlink(const Bytes& frame) {
  ::router::DownlinkMessage d;
  d.set_payload(std::string(frame.begin(), frame.end()));
  d.mutable_protocol_configuration()->mutable_lorawan()->set_data_rate("SF7BW125");
  return d;
}

}  // namespace vyn::nettest
