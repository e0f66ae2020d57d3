// What the tests of the device write commands share: raw bytes from
// hexadecimal text, the whole-record comparison of what the fake Handler
// received, and the kit's fixture with the Handler started.
//
//   ExpectSameRecord(handler.calls.CallsTo("SetDevice")[0].Request<::handler::Device>(), want);
#pragma once

#include <google/protobuf/util/message_differencer.h>

#include <string>
#include <vector>

#include "testing/network/kit.h"

namespace vyn::testing {

// The bytes of an even-length hexadecimal text, as protobuf keeps them.
inline std::string Raw(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Upper-case hexadecimal of protobuf bytes.
inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Compares two records field by field and shows the differences.
inline void ExpectSameRecord(const google::protobuf::Message& got, const google::protobuf::Message& want) {
  std::string diff;
  google::protobuf::util::MessageDifferencer differ;
  differ.ReportDifferencesToString(&diff);
  EXPECT_TRUE(differ.Compare(want, got)) << diff << "\nsent: " << got.ShortDebugString();
}

// A kit whose Handler runs from the start; nothing is scripted.
class DeviceWriteTest : public NetworkKit {
 protected:
  DeviceWriteTest() { StartHandler(); }

  // The requests of one method received by the Handler, in order.
  template <class T>
  std::vector<T> Sent(const std::string& method) const {
    std::vector<T> out;
    for (const RecordedCall& c : handler.calls.CallsTo(method)) out.push_back(c.Request<T>());
    return out;
  }
};

}  // namespace vyn::testing
