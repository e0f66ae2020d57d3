// Frame and MAC command decoding on arbitrary bytes: nothing may crash, hang
// or read outside its input, and a decoded data frame that encodes must
// encode to a fixed point (decoding the output and encoding again gives the
// same bytes).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lorawan/mac_command.h"
#include "lorawan/phy_payload.h"
#include "lorawan/warning.h"

namespace {

using namespace vyn::lorawan;

AES128Key FixedKey() {
  AES128Key key;
  key.bytes.fill(0x3C);
  return key;
}

// Encodes a decoded frame and checks that the encoding is a fixed point.
void CheckEncoding(const PHYPayload& decoded) {
  vyn::Result<Bytes> encoded = decoded.MarshalBinary();
  if (!encoded.ok() || decoded.MACPayload.As<MACPayload>() == nullptr) return;
  PHYPayload again;
  if (again.UnmarshalBinary(*encoded)) __builtin_trap();
  vyn::Result<Bytes> twice = again.MarshalBinary();
  if (!twice.ok() || *twice != *encoded) __builtin_trap();
}

// MICs and decryption of whatever the frame holds.
void CheckSecurity(const PHYPayload& decoded) {
  const AES128Key key = FixedKey();
  (void)decoded.ValidateMIC(key);
  PHYPayload frame = decoded;
  if (frame.MACPayload.As<MACPayload>() != nullptr) {
    (void)frame.DecryptFRMPayload(key);
    (void)frame.SetMIC(key);
    (void)frame.MarshalBinary();
  } else if (frame.MACPayload.As<DataPayload>() != nullptr && !frame.DecryptJoinAcceptPayload(key)) {
    (void)frame.ValidateMIC(key);
    (void)frame.EncryptJoinAcceptPayload(key);
  }
}

void CheckTextForms(PHYPayload decoded) {
  (void)decoded.MarshalText();
  if (!decoded.DecodeFRMPayloadToMACCommands()) (void)decoded.MarshalBinary();
}

void CheckMACCommands(ByteView input) {
  for (bool uplink : {false, true}) {
    std::vector<MACCommand> commands;
    (void)ReadMACCommands(uplink, input, commands);
    for (const MACCommand& command : commands) (void)command.MarshalBinary();
    MACCommand single;
    (void)single.UnmarshalBinary(uplink, input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    SetWarningSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  // The first byte picks what to check, so that each run stays short; the
  // frame itself starts at the first byte too.
  ByteView input(data, size);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  PHYPayload frame;
  switch (data[0] % 4) {
    case 0:
      if (!frame.UnmarshalBinary(input)) CheckEncoding(frame);
      break;
    case 1:
      if (!frame.UnmarshalBinary(input)) CheckSecurity(frame);
      break;
    case 2:
      if (!frame.UnmarshalBinary(input)) CheckTextForms(frame);
      CheckMACCommands(input.subspan(1));
      break;
    default: {
      (void)frame.UnmarshalText(text.substr(1));
      EUI64 eui;
      (void)eui.UnmarshalText(text.substr(1));
      break;
    }
  }
  return 0;
}
