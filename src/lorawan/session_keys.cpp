#include "lorawan/session_keys.h"

#include <algorithm>

#include "lorawan/crypto.h"

namespace vyn::lorawan {

Block SessionKeyBlock(uint8_t first, const AppNonce& appNonce, const NetID& netID, const DevNonce& devNonce) {
  Block block{};
  block[0] = first;
  auto at = block.begin() + 1;
  at = std::reverse_copy(appNonce.bytes.begin(), appNonce.bytes.end(), at);
  at = std::reverse_copy(netID.bytes.begin(), netID.bytes.end(), at);
  std::reverse_copy(devNonce.bytes.begin(), devNonce.bytes.end(), at);
  return block;
}

Result<SessionKeys> CalculateSessionKeys(const AES128Key& appKey, const AppNonce& appNonce, const NetID& netID,
                                         const DevNonce& devNonce) {
  std::array<uint8_t, 2 * kBlockSize> blocks{};
  Block nwk = SessionKeyBlock(0x01, appNonce, netID, devNonce);
  Block app = SessionKeyBlock(0x02, appNonce, netID, devNonce);
  std::copy(nwk.begin(), nwk.end(), blocks.begin());
  std::copy(app.begin(), app.end(), blocks.begin() + kBlockSize);
  if (Error err = AESEncryptBlocks(appKey, blocks, blocks)) return err;
  SessionKeys keys;
  std::copy_n(blocks.begin(), kBlockSize, keys.NwkSKey.bytes.begin());
  std::copy_n(blocks.begin() + kBlockSize, kBlockSize, keys.AppSKey.bytes.begin());
  return keys;
}

}  // namespace vyn::lorawan
