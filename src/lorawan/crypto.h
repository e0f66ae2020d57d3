// AES-128 and AES-CMAC for the frame codec, on OpenSSL 3 EVP.
//
// The algorithms are fetched once per process and every thread keeps one
// cipher and one MAC context that it re-keys for each call, so a frame costs
// no algorithm lookup and the blocks of a call go through the cipher in one
// pass without allocating.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lorawan/bytes.h"
#include "lorawan/identifiers.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

inline constexpr size_t kBlockSize = 16;
using Block = std::array<uint8_t, kBlockSize>;

// AES-128 in ECB mode: every 16-byte block of `in` on its own, into `out`
// (same length; may be the same memory). `in.size()` must be a multiple of
// 16. Fails only when the crypto library does.
Error AESEncryptBlocks(const AES128Key& key, ByteView in, std::span<uint8_t> out);
Error AESDecryptBlocks(const AES128Key& key, ByteView in, std::span<uint8_t> out);

// The 16-byte AES-CMAC (RFC 4493) of `first` followed by `second`.
Result<Block> AESCMAC(const AES128Key& key, ByteView first, ByteView second = {});

// True when the two equal-sized byte strings match, in time that does not
// depend on where they differ.
bool ConstantTimeEqual(ByteView a, ByteView b);

}  // namespace vyn::lorawan
