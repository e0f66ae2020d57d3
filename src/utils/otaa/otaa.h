// Session keys of a device that joined over the air, on the identifier types
// that the commands use.
//
//   Result<otaa::SessionKeys> keys = otaa::CalculateSessionKeys(appKey, appNonce, netID, devNonce);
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
Result<SessionKeys> CalculateSessionKeys(const types::AppKey& appKey, const types::AppNonce& appNonce,
                                         const types::NetID& netID, const types::DevNonce& devNonce);

}  // namespace vyn::otaa
