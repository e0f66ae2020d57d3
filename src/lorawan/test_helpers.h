// Helpers for the frame codec's tests: hex literals, captured warnings, and
// the openssl command line as an oracle that shares no code with the codec.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lorawan/bytes.h"
#include "lorawan/encoding.h"
#include "lorawan/identifiers.h"
#include "lorawan/join.h"
#include "lorawan/warning.h"

namespace vyn::lorawan::testing {

// Bytes from hex text; blanks are allowed between digits.
inline Bytes Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  Result<Bytes> out = DecodeHex(digits);
  EXPECT_TRUE(out.ok()) << out.error().Text();
  return out.ok() ? *out : Bytes();
}

template <class Key = AES128Key>
Key KeyFromHex(std::string_view text) {
  Key key;
  Error err = key.UnmarshalText(text);
  EXPECT_FALSE(err) << err.Text();
  return key;
}

// Collects the codec's warning lines while it lives.
class CapturedWarnings {
 public:
  CapturedWarnings() {
    previous_ = SetWarningSink([this](std::string_view m) { lines_.emplace_back(m); });
  }
  ~CapturedWarnings() { SetWarningSink(previous_); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  WarningSink previous_;
};

// A join-accept with AppNonce 010203, NetID 040506, DevAddr 26011BDA,
// RX1DROffset 2, RX2DataRate 3, RXDelay 1 and, when asked, a CFList of the
// five EU868 extra channels 867.1 to 867.9 MHz.
JoinAcceptPayload SampleAccept(bool cflist = false);

// The join values 01 02 03, 04 05 06 and 07 08.
struct SampleJoin {
  AppNonce app_nonce;
  NetID net_id;
  DevNonce dev_nonce;
};
SampleJoin SampleJoinValues();

// Runs "openssl <command> -in ... -out ... <options>" on `input` and returns
// its binary output.
Bytes OpenSSL(const std::string& command, const std::string& options, ByteView input);

// AES-128-ECB encryption (or decryption) of whole blocks, by the openssl tool.
Bytes OpenSSLECB(std::string_view hex_key, ByteView input, bool decrypt = false);
// AES-CMAC (16 bytes), by the openssl tool.
Bytes OpenSSLCMAC(std::string_view hex_key, ByteView input);

}  // namespace vyn::lorawan::testing
