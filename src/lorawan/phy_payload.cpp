#include "lorawan/phy_payload.h"

#include <nlohmann/json.hpp>

#include "lorawan/encoding.h"
#include "utils/base64/base64.h"

namespace vyn::lorawan {
namespace {

constexpr size_t kMinFrameLength = 5;  // header byte and MIC
constexpr size_t kMICLength = 4;

owned::Owned<Payload> NewPayloadFor(MType type) {
  if (type == JoinRequest) return std::make_unique<JoinRequestPayload>();
  if (type == JoinAccept) return std::make_unique<DataPayload>();
  return std::make_unique<lorawan::MACPayload>();
}

}  // namespace

Result<Bytes> PHYPayload::MarshalBinary() const {
  if (!MACPayload) return errors::New("lorawan: MACPayload should not be nil");
  Bytes out{MHDR.Byte()};
  if (Error err = MACPayload->AppendBinary(out)) return err;
  out.insert(out.end(), MIC.bytes.begin(), MIC.bytes.end());
  return out;
}

Error PHYPayload::UnmarshalBinary(ByteView data) {
  if (data.size() < kMinFrameLength) return errors::New("lorawan: at least 5 bytes needed to decode PHYPayload");
  Reader r(data);
  uint8_t header = 0;
  ByteView body;
  ByteView mic;
  if (!r.Byte(header) || !r.Take(data.size() - kMinFrameLength, body) || !r.Take(kMICLength, mic)) {
    return errors::New("lorawan: at least 5 bytes needed to decode PHYPayload");
  }
  MHDR.SetByte(header);
  MACPayload = NewPayloadFor(MHDR.MType);
  if (Error err = MACPayload->UnmarshalBinary(IsUplink(), body)) return err;
  std::copy(mic.begin(), mic.end(), MIC.bytes.begin());
  return Error();
}

Result<std::string> PHYPayload::MarshalText() const {
  Result<Bytes> binary = MarshalBinary();
  if (!binary.ok()) return binary.error();
  return base64::Encode(*binary);
}

Error PHYPayload::UnmarshalText(std::string_view text) {
  Result<Bytes> binary = base64::Decode(text);
  if (!binary.ok()) return binary.error();
  return UnmarshalBinary(*binary);
}

JSON PHYPayload::ToJSON() const {
  return JSON{{"mhdr", JSON{{"mType", MHDR.MType.String()}, {"major", MHDR.Major.String()}}},
              {"macPayload", MACPayload ? MACPayload->ToJSON() : JSON(nullptr)},
              {"mic", MIC.String()}};
}

Result<std::string> PHYPayload::MarshalJSON() const {
  try {
    return ToJSON().dump();
  } catch (const nlohmann::json::exception& e) {
    return errors::New(std::string("lorawan: ") + e.what());
  }
}

Error PHYPayload::DecodeFRMPayloadToMACCommands() {
  auto* payload = MACPayload.As<lorawan::MACPayload>();
  if (payload == nullptr) return errors::New("lorawan: MACPayload must be of type *MACPayload");
  return payload->DecodeFRMPayloadToMACCommands(IsUplink());
}

JSON DataPayload::ToJSON() const { return JSON{{"bytes", base64::Encode(Bytes)}}; }

}  // namespace vyn::lorawan
