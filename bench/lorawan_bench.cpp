// Receiving one uplink with a 20-byte payload: the frame codec's path
// (decode, MIC check, payload decryption) next to the raw OpenSSL work that
// it cannot avoid (one AES-CMAC over B0 and the message, and AES-128 over
// the two keystream blocks), with algorithms fetched once and contexts
// reused on both sides; the ratio closes the output.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cstdlib>

#include "lorawan/phy_payload.h"
#include "ratio.h"

namespace {

using namespace vyn::lorawan;

AES128Key Key(uint8_t fill) {
  AES128Key key;
  key.bytes.fill(fill);
  return key;
}

const AES128Key kNwkSKey = Key(0x2B);
const AES128Key kAppSKey = Key(0x5C);

// A ConfirmedDataUp frame with a 20-byte payload, encrypted and signed.
Bytes Uplink() {
  PHYPayload frame;
  frame.MHDR.MType = ConfirmedDataUp;
  auto mac = std::make_unique<MACPayload>();
  mac->FHDR.DevAddr.bytes = {0x26, 0x01, 0x1B, 0xDA};
  mac->FHDR.FCnt = 42;
  mac->FPort = 1;
  mac->FRMPayload.emplace_back(std::make_unique<DataPayload>(Bytes(20, 0xA5)));
  frame.MACPayload = std::move(mac);
  if (frame.EncryptFRMPayload(kAppSKey) || frame.SetMIC(kNwkSKey)) std::abort();
  return *frame.MarshalBinary();
}

void BM_CodecUplink(benchmark::State& state) {
  const Bytes air = Uplink();
  for (auto _ : state) {
    PHYPayload frame;
    if (frame.UnmarshalBinary(air)) std::abort();
    vyn::Result<bool> valid = frame.ValidateMIC(kNwkSKey);
    if (!valid.ok() || !*valid) std::abort();
    if (frame.DecryptFRMPayload(kAppSKey)) std::abort();
    benchmark::DoNotOptimize(frame);
  }
  state.SetLabel("decode + MIC check + decrypt");
}

// The same cryptographic work straight on OpenSSL: the bytes of B0 and the
// message and the keystream blocks are laid out once, outside the loop.
void BM_OpenSSLBaseline(benchmark::State& state) {
  const Bytes air = Uplink();
  const size_t msg_length = air.size() - 4;
  std::array<uint8_t, 16> b0{0x49, 0, 0, 0, 0, 0, 0xDA, 0x1B, 0x01, 0x26, 42, 0, 0, 0, 0,
                             static_cast<uint8_t>(msg_length)};
  std::array<uint8_t, 32> blocks{};
  for (int k = 0; k < 2; k++) {
    std::array<uint8_t, 16> a{0x01, 0, 0, 0, 0, 0, 0xDA, 0x1B, 0x01, 0x26, 42, 0, 0, 0, 0, static_cast<uint8_t>(k + 1)};
    std::copy(a.begin(), a.end(), blocks.begin() + 16 * k);
  }
  EVP_CIPHER* ecb = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_MAC* cmac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  EVP_MAC_CTX* mac = EVP_MAC_CTX_new(cmac);
  char cbc[] = "AES-128-CBC";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cbc, 0), OSSL_PARAM_END};
  if (EVP_CipherInit_ex2(cipher, ecb, nullptr, nullptr, 1, nullptr) != 1 || EVP_CIPHER_CTX_set_padding(cipher, 0) != 1 ||
      EVP_MAC_CTX_set_params(mac, params) != 1) {
    std::abort();
  }
  std::array<uint8_t, 16> tag{};
  std::array<uint8_t, 32> keystream{};
  for (auto _ : state) {
    size_t tag_length = 0;
    int written = 0;
    if (EVP_MAC_init(mac, kNwkSKey.bytes.data(), 16, nullptr) != 1 || EVP_MAC_update(mac, b0.data(), 16) != 1 ||
        EVP_MAC_update(mac, air.data(), msg_length) != 1 ||
        EVP_MAC_final(mac, tag.data(), &tag_length, tag.size()) != 1 ||
        EVP_CipherInit_ex2(cipher, nullptr, kAppSKey.bytes.data(), nullptr, 1, nullptr) != 1 ||
        EVP_CipherUpdate(cipher, keystream.data(), &written, blocks.data(), 32) != 1) {
      std::abort();
    }
    benchmark::DoNotOptimize(tag);
    benchmark::DoNotOptimize(keystream);
  }
  EVP_MAC_CTX_free(mac);
  EVP_CIPHER_CTX_free(cipher);
  EVP_MAC_free(cmac);
  EVP_CIPHER_free(ecb);
  state.SetLabel("one AES-CMAC + two AES blocks");
}

}  // namespace

int main(int argc, char** argv) {
  vyn::bench::Pair("uplink/receive", BM_CodecUplink, BM_OpenSSLBaseline);
  return vyn::bench::Main(argc, argv);
}
