// Session keys of a device that joined over the air, on the identifier types
// that the commands use.
//
//   Result<otaa::SessionKeys> keys = otaa::CalculateSessionKeys(app_key, app_nonce, net_id, dev_nonce);
//
// The derivation itself lives in the frame codec; this folder moves the
// values in and out of the codec's own forms (the same stored byte order).
#pragma once

#include "core/types/identifiers.h"
#include "utils/errors/result.h"

namespace vyn::otaa {

struct SessionKeys {
  types::AppSKey AppSKey;
  types::NwkSKey NwkSKey;
};

// The AppSKey and NwkSKey of a join with these values. Fails only when the
// crypto library does.
Result<SessionKeys> CalculateSessionKeys(const types::AppKey& app_key, const types::AppNonce& app_nonce,
                                         const types::NetID& net_id, const types::DevNonce& dev_nonce);

}  // namespace vyn::otaa
