/*
 * Derives both session keys of a join by laying out two blocks that differ only in their first
 * byte and encrypting them under the AppKey in one call.
 */
#include "lorawan/session_keys.h"

#include <algorithm>

#include "lorawan/crypto.h"

namespace vyn::lorawan {

Block SessionKeyBlock(uint8_t first, const AppNonce& app_nonce, const NetID& net_id, const DevNonce& dev_nonce) {
  Block block{};
  block[0] = first;
  // Identifiers are stored high byte first, so each is reversed: AppNonce 010203 is written as
  // 030201. Bytes 9 to 15 keep their initial zeros.
  auto at = block.begin() + 1;
  at = std::reverse_copy(app_nonce.bytes.begin(), app_nonce.bytes.end(), at);
  at = std::reverse_copy(net_id.bytes.begin(), net_id.bytes.end(), at);
  std::reverse_copy(dev_nonce.bytes.begin(), dev_nonce.bytes.end(), at);
  return block;
}

Result<SessionKeys> CalculateSessionKeys(const AES128Key& app_key, const AppNonce& app_nonce, const NetID& net_id,
                                         const DevNonce& dev_nonce) {
  std::array<uint8_t, 2 * kBlockSize> blocks{};
  Block nwk = SessionKeyBlock(0x01, app_nonce, net_id, dev_nonce);
  Block app = SessionKeyBlock(0x02, app_nonce, net_id, dev_nonce);
  std::copy(nwk.begin(), nwk.end(), blocks.begin());
  std::copy(app.begin(), app.end(), blocks.begin() + kBlockSize);
  // Encrypts in place, each block on its own, so the first 16 bytes become NwkSKey and the rest
  // AppSKey.
  if (Error err = AESEncryptBlocks(app_key, blocks, blocks)) return err;
  SessionKeys keys;
  std::copy_n(blocks.begin(), kBlockSize, keys.NwkSKey.bytes.begin());
  std::copy_n(blocks.begin() + kBlockSize, kBlockSize, keys.AppSKey.bytes.begin());
  return keys;
}

}  // namespace vyn::lorawan
