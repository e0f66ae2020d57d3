// What the tests of the device write commands share: raw bytes from
// hexadecimal text, a device as a Handler holds it, the whole-record
// comparison of what the fake Handler received, and the kit's fixture with
// the Handler started.
//
//   ExpectSameRecord(handler.calls.CallsTo("SetDevice")[0].Request<::handler::Device>(), want);
#pragma once

#include <google/protobuf/util/message_differencer.h>

#include <functional>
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

// A registered over-the-air device of the kit's application, ID "test",
// with everything a Handler may hold.
inline ::handler::Device RegisteredDevice(const std::string& constraints = "") {
  ::handler::Device d;
  d.set_app_id(kAppID);
  d.set_dev_id("test");
  d.set_latitude(52.37f);
  d.set_altitude(7);
  d.set_description("in the basement");
  (*d.mutable_attributes())["floor"] = "-1";
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  lora->set_app_eui(Raw(kAppEUI));
  lora->set_dev_eui(Raw("0001D544B2936FCE"));
  lora->set_app_id(kAppID);
  lora->set_dev_id("test");
  lora->set_app_key(Raw("5C1A9E3F7B2D4086A1C3E5F7092B4D6F"));
  lora->set_f_cnt_up(41);
  lora->set_f_cnt_down(17);
  lora->set_disable_f_cnt_check(true);
  lora->set_uses32_bit_f_cnt(true);
  lora->set_activation_constraints(constraints);
  lora->add_used_dev_nonces(Raw("0102"));
  lora->set_last_seen(1488463509000000000);
  return d;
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
  // One Handler call that fails: the fatal line it ends the run with and
  // the methods called up to it.
  struct Refusal {
    std::string method;
    std::string line;
    std::vector<std::string> called;
  };
  // For each row, refused once with NOT_FOUND and once with
  // PERMISSION_DENIED: `answer` scripts the Handler's good answers, the
  // row's method then fails, and `run` must end with status 1, the row's
  // fatal line carrying the Handler's message, having called exactly the
  // row's methods.
  void ExpectRefusals(const std::vector<Refusal>& rows, const std::function<void()>& answer,
                      const std::function<RunResult()>& run) {
    for (const Refusal& row : rows) {
      for (auto code : {grpc::StatusCode::NOT_FOUND, grpc::StatusCode::PERMISSION_DENIED}) {
        SCOPED_TRACE(row.method + " refused with code " + std::to_string(code));
        handler.calls.ClearCalls();
        answer();
        handler.calls.On(row.method, Answer::Error(code, "refused by the handler"));
        RunResult r = run();
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr("FATAL " + row.line));
        EXPECT_THAT(r.out, ::testing::HasSubstr("refused by the handler"));
        EXPECT_EQ(Methods(), row.called);
      }
    }
  }

  // The methods called at the Handler, in order.
  std::vector<std::string> Methods() const {
    std::vector<std::string> out;
    for (const RecordedCall& c : handler.calls.Calls()) out.push_back(c.method);
    return out;
  }
};

}  // namespace vyn::testing
