/*
 * Runs AES-128 over whole blocks and computes CMAC tags through OpenSSL EVP. The algorithms are
 * fetched on first use and shared by the process, while each thread builds its own contexts from
 * them. Every call sets its key on the calling thread's context before any data goes in. A failed
 * setup leaves a null pointer, which the calls turn into an error.
 */
#include "lorawan/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <climits>
#include <utility>

namespace vyn::lorawan {
namespace {

// Fetched once for the life of the process; fetching per frame would go
// through the provider's method store each time.
struct Algorithms {
  // A failed fetch leaves null here, and Contexts tests for that before using either pointer.
  EVP_CIPHER* ecb = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_MAC* cmac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
};

const Algorithms& Fetched() {
  static const Algorithms algorithms;
  return algorithms;
}

// One cipher and one MAC context per thread, bound to their algorithm once;
// each call only sets a new key.
class Contexts {
 public:
  // The cipher and the MAC are set up independently, so one can work while the other is
  // unavailable.
  Contexts() {
    const Algorithms& algorithms = Fetched();
    if (algorithms.ecb != nullptr) {
      cipher_ = EVP_CIPHER_CTX_new();
      // Padding must be off. With it on, encryption would add a block and decryption would hold
      // back the last one, so the output length would no longer equal the input length.
      if (cipher_ != nullptr && (EVP_CipherInit_ex2(cipher_, algorithms.ecb, nullptr, nullptr, 1, nullptr) != 1 ||
                                 EVP_CIPHER_CTX_set_padding(cipher_, 0) != 1)) {
        // The member is set to null as its context is freed, so the destructor does not free it
        // again and callers see it as unavailable.
        EVP_CIPHER_CTX_free(std::exchange(cipher_, nullptr));
      }
    }
    if (algorithms.cmac != nullptr) {
      mac_ = EVP_MAC_CTX_new(algorithms.cmac);
      // CMAC needs its block cipher named before a key can be set. It stays with the context, so
      // later calls pass just the key.
      char cbc[] = "AES-128-CBC";
      OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cbc, 0), OSSL_PARAM_END};
      if (mac_ != nullptr && EVP_MAC_CTX_set_params(mac_, params) != 1) EVP_MAC_CTX_free(std::exchange(mac_, nullptr));
    }
  }
  ~Contexts() {
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
  }
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;

  EVP_CIPHER_CTX* cipher() const { return cipher_; }
  EVP_MAC_CTX* mac() const { return mac_; }

 private:
  EVP_CIPHER_CTX* cipher_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
};

// Being thread_local, the contexts need no lock, and they are freed when their thread ends.
Contexts& ThreadContexts() {
  thread_local Contexts contexts;
  return contexts;
}

// A 32-byte input passes as two blocks and a 20-byte one is refused. The INT_MAX limit protects
// the cast to int that EVP_CipherUpdate needs.
Error RunBlocks(const AES128Key& key, ByteView in, std::span<uint8_t> out, int encrypt) {
  if (in.size() % kBlockSize != 0 || out.size() != in.size() || in.size() > INT_MAX) {
    return errors::New("lorawan: AES-128 input must be whole 16-byte blocks");
  }
  EVP_CIPHER_CTX* ctx = ThreadContexts().cipher();
  if (ctx == nullptr) return errors::New("lorawan: AES-128 is not available");
  // With padding off and whole blocks, the update call delivers all output and no final call
  // follows, so the byte count is compared with the input size instead.
  int written = 0;
  // No cipher here: the context keeps its algorithm and only takes the key.
  if (EVP_CipherInit_ex2(ctx, nullptr, key.bytes.data(), nullptr, encrypt, nullptr) != 1 ||
      EVP_CipherUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
      static_cast<size_t>(written) != in.size()) {
    return errors::New("lorawan: AES-128 failed");
  }
  return Error();
}

}  // namespace

Error AESEncryptBlocks(const AES128Key& key, ByteView in, std::span<uint8_t> out) {
  return RunBlocks(key, in, out, 1);
}

Error AESDecryptBlocks(const AES128Key& key, ByteView in, std::span<uint8_t> out) {
  return RunBlocks(key, in, out, 0);
}

// Feeding the two parts in turn gives the tag of their concatenation without copying them into one
// buffer. EVP_MAC_init with a key starts afresh, so nothing carries over from the previous call.
Result<Block> AESCMAC(const AES128Key& key, ByteView first, ByteView second) {
  EVP_MAC_CTX* ctx = ThreadContexts().mac();
  if (ctx == nullptr) return errors::New("lorawan: AES-CMAC is not available");
  Block tag{};
  size_t length = 0;
  if (EVP_MAC_init(ctx, key.bytes.data(), key.bytes.size(), nullptr) != 1 ||
      EVP_MAC_update(ctx, first.data(), first.size()) != 1 ||
      (!second.empty() && EVP_MAC_update(ctx, second.data(), second.size()) != 1) ||
      EVP_MAC_final(ctx, tag.data(), &length, tag.size()) != 1 || length != tag.size()) {
    return errors::New("lorawan: AES-CMAC failed");
  }
  return tag;
}

// The sizes are compared first because CRYPTO_memcmp reads the same count from both sides.
bool ConstantTimeEqual(ByteView a, ByteView b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vyn::lorawan
