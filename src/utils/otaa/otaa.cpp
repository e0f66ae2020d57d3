/*
 * Copies the four join values unchanged into the frame codec's types, lets the codec derive the
 * keys and wraps both in identifier types. No byte is reordered, so both sides must store them in
 * the same order.
 */
#include "utils/otaa/otaa.h"

#include "lorawan/session_keys.h"

namespace vyn::otaa {

Result<SessionKeys> CalculateSessionKeys(const types::AppKey& app_key, const types::AppNonce& app_nonce,
                                         const types::NetID& net_id, const types::DevNonce& dev_nonce) {
  lorawan::AES128Key key;
  key.bytes = app_key.Array();
  lorawan::AppNonce nonce;
  nonce.bytes = app_nonce.Array();
  lorawan::NetID net;
  net.bytes = net_id.Array();
  lorawan::DevNonce dev;
  dev.bytes = dev_nonce.Array();
  Result<lorawan::SessionKeys> keys = lorawan::CalculateSessionKeys(key, nonce, net, dev);
  if (!keys.ok()) return keys.error();
  return SessionKeys{types::AppSKey(keys->AppSKey.bytes), types::NwkSKey(keys->NwkSKey.bytes)};
}

}  // namespace vyn::otaa
