// The EUIs, keys, nonces and network identifier: fixed-size values with the
// identifier text and binary forms of identifier.h.
//
//   Result<AppEUI> eui = ParseAppEUI("70b3d57ef0000024");
//   eui->String() == "70B3D57EF0000024"
//   AppEUI().String() == ""
//
// AppEUI and DevEUI are types of their own so that one cannot be passed for
// the other; both convert explicitly to and from EUI64 and report length
// errors as EUI64. The three session and root keys do the same with
// AES128Key. DevAddr and its prefix are in devaddr.h.
#pragma once

#include <string_view>

#include "core/types/identifier.h"
#include "utils/errors/result.h"

namespace vyn::types {

#define VYN_FIXED_TYPE(Name, Width, LengthName)                            \
  class Name : public internal::FixedBytes<Name, Width> {                  \
   public:                                                                 \
    static constexpr std::string_view kLengthName = LengthName;            \
    using FixedBytes::FixedBytes;                                          \
  }

VYN_FIXED_TYPE(EUI64, 8, "EUI64");
VYN_FIXED_TYPE(AES128Key, 16, "AES128Key");
VYN_FIXED_TYPE(DevNonce, 2, "DevNonce");
VYN_FIXED_TYPE(AppNonce, 3, "AppNonce");
VYN_FIXED_TYPE(NetID, 3, "NetID");

#undef VYN_FIXED_TYPE

// A type with the forms of `Base` (EUI64 or AES128Key) that converts to and
// from it explicitly.
#define VYN_DERIVED_TYPE(Name, Base)                                       \
  class Name : public internal::FixedBytes<Name, Base::kWidth> {           \
   public:                                                                 \
    static constexpr std::string_view kLengthName = Base::kLengthName;     \
    using FixedBytes::FixedBytes;                                          \
    explicit Name(const Base& base) : FixedBytes(base.Array()) {}          \
    explicit operator Base() const { return Base(Array()); }               \
  }

VYN_DERIVED_TYPE(AppEUI, EUI64);
VYN_DERIVED_TYPE(DevEUI, EUI64);
VYN_DERIVED_TYPE(AppKey, AES128Key);
VYN_DERIVED_TYPE(AppSKey, AES128Key);
VYN_DERIVED_TYPE(NwkSKey, AES128Key);

#undef VYN_DERIVED_TYPE

// Each parser returns the value of the text (ParseHEX with the type's width)
// or the error "Invalid input: <text> is not hex".
inline Result<EUI64> ParseEUI64(std::string_view s) { return internal::ParseFixed<EUI64>(s); }
inline Result<AppEUI> ParseAppEUI(std::string_view s) { return internal::ParseFixed<AppEUI>(s); }
inline Result<DevEUI> ParseDevEUI(std::string_view s) { return internal::ParseFixed<DevEUI>(s); }
inline Result<AES128Key> ParseAES128Key(std::string_view s) {
  return internal::ParseFixed<AES128Key>(s);
}
inline Result<AppKey> ParseAppKey(std::string_view s) { return internal::ParseFixed<AppKey>(s); }
inline Result<AppSKey> ParseAppSKey(std::string_view s) { return internal::ParseFixed<AppSKey>(s); }
inline Result<NwkSKey> ParseNwkSKey(std::string_view s) { return internal::ParseFixed<NwkSKey>(s); }

}  // namespace vyn::types
