#include "utils/otaa/otaa.h"

#include "lorawan/session_keys.h"

namespace vyn::otaa {

Result<SessionKeys> CalculateSessionKeys(const types::AppKey& appKey, const types::AppNonce& appNonce,
                                         const types::NetID& netID, const types::DevNonce& devNonce) {
  lorawan::AES128Key key;
  key.bytes = appKey.Array();
  lorawan::AppNonce nonce;
  nonce.bytes = appNonce.Array();
  lorawan::NetID net;
  net.bytes = netID.Array();
  lorawan::DevNonce dev;
  dev.bytes = devNonce.Array();
  Result<lorawan::SessionKeys> keys = lorawan::CalculateSessionKeys(key, nonce, net, dev);
  if (!keys.ok()) return keys.error();
  return SessionKeys{types::AppSKey(keys->AppSKey.bytes), types::NwkSKey(keys->NwkSKey.bytes)};
}

}  // namespace vyn::otaa
