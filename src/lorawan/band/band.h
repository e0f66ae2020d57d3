// Errors of the radio band helpers.
#pragma once

#include "utils/errors/errors.h"

namespace vyn::band {

// "lorawan/band: channel does not exist"; one shared value, compare by
// identity.
const errors::Error& ErrChannelDoesNotExist();

}  // namespace vyn::band
