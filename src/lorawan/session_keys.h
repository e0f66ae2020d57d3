// The LoRaWAN 1.0 session keys of a device after a join.
//
// Both keys are one AES-128 block under the AppKey: the byte 0x01 (NwkSKey)
// or 0x02 (AppSKey), then AppNonce, NetID and DevNonce in air order, then
// zeros. The values take the codec's identifier forms; the identifier types
// of core/types move in and out by copying their bytes (same stored order).
#pragma once

#include "lorawan/crypto.h"
#include "lorawan/identifiers.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

struct SessionKeys {
  AES128Key AppSKey;
  AES128Key NwkSKey;
};

// The session-key block for `first` (0x01 or 0x02), before encryption.
Block SessionKeyBlock(uint8_t first, const AppNonce& app_nonce, const NetID& net_id, const DevNonce& dev_nonce);

// The AppSKey and NwkSKey of the join. Fails only when the crypto library
// does.
Result<SessionKeys> CalculateSessionKeys(const AES128Key& app_key, const AppNonce& app_nonce, const NetID& net_id,
                                         const DevNonce& dev_nonce);

}  // namespace vyn::lorawan
