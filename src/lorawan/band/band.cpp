/*
 * Builds the shared channel error on the first call and returns that same object afterwards.
 */
#include "lorawan/band/band.h"

namespace vyn::band {

const errors::Error& ErrChannelDoesNotExist() {
  static const errors::Error err = errors::New("lorawan/band: channel does not exist");
  return err;
}

}  // namespace vyn::band
