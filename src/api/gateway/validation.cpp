// The checks of the gateway records. The location bounds are compared in
// single precision, as the coordinates are held: 89.99f is 89.98999786, and a
// latitude equal to it is already refused.
#include "api/gateway/gateway.h"

namespace vyn::gateway {

const errors::Error& ErrInvalidLatitude() {
  static const errors::Error err = errors::NewErrInvalidArgument("LocationMetadata", "invalid latitude");
  return err;
}

const errors::Error& ErrInvalidLongitude() {
  static const errors::Error err = errors::NewErrInvalidArgument("LocationMetadata", "invalid longitude");
  return err;
}

const errors::Error& ErrLocationZero() {
  static const errors::Error err = errors::NewErrInvalidArgument("LocationMetadata", "is zero, so should be nil");
  return err;
}

namespace {
constexpr float kZeroBound = 0.01f;
constexpr float kLatitudeBound = 89.99f;
constexpr float kLongitudeBound = 180.0f;

// Strict bounds: a NaN compares false and so is never near zero.
bool NearZero(float v) { return v > -kZeroBound && v < kZeroBound; }
}  // namespace

bool LocationMetadata::IsZero() const { return NearZero(Latitude) && NearZero(Longitude); }

errors::Error LocationMetadata::Validate() const {
  if (IsZero()) return ErrLocationZero();
  if (Latitude >= kLatitudeBound || Latitude <= -kLatitudeBound) return ErrInvalidLatitude();
  if (Longitude > kLongitudeBound || Longitude < -kLongitudeBound) return ErrInvalidLongitude();
  return {};
}

errors::Error RxMetadata::Validate() const {
  if (GatewayID.empty()) return errors::NewErrInvalidArgument("GatewayID", "can not be empty");
  return {};
}

}  // namespace vyn::gateway
