// Device records in protoc's classes for the scripts of the fake Handler:
// an activation-by-personalisation device, an over-the-air device that has
// not joined yet and an on-join template, all of application kAppID and
// AppEUI kAppEUI, with the sample keys below.
//
//   handler.calls.On("GetDevice", Answer::Reply(ABPDevice("test")));
#pragma once

#include <string>

#include "handler/handler.pb.h"

namespace vyn::testing {

inline constexpr char kDevEUI[] = "0001D544B2936FCE";
inline constexpr char kDevAddr[] = "26001ADA";
inline constexpr char kAppKey[] = "5C1A9E3F7B2D4086A1C3E5F7092B4D6F";
inline constexpr char kAppSKey[] = "9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5";
inline constexpr char kNwkSKey[] = "C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C";

// The bytes that an even count of hexadecimal digits stands for.
std::string HexBytes(const std::string& hex);

// DevEUI kDevEUI, DevAddr kDevAddr, both session keys, no AppKey.
::handler::Device ABPDevice(const std::string& dev_id);
// DevEUI kDevEUI and AppKey kAppKey; no address, no session keys.
::handler::Device OTAADevice(const std::string& dev_id);
// An all-zero DevEUI and AppKey kAppKey, the prefix as device ID.
::handler::Device OnJoinTemplate(const std::string& prefix);

}  // namespace vyn::testing
