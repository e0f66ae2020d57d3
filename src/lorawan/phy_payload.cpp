/*
 * Converts a frame between its binary, base64 and JSON forms. The text form is a thin layer over
 * the binary one, while JSON goes through a tree that a recursive writer prints. Decoding sets the
 * header first, because the message type selects both the payload class and the direction handed
 * to its decoder. Nothing here computes or checks the MIC; it is carried as stored.
 */
#include "lorawan/phy_payload.h"

#include <nlohmann/json.hpp>

#include "lorawan/encoding.h"
#include "utils/base64/base64.h"
#include "utils/json/writer.h"

namespace vyn::lorawan {
namespace {

constexpr size_t kMinFrameLength = 5;  // header byte and MIC
constexpr size_t kMICLength = 4;

// A join-accept body is still encrypted here, so its raw bytes are kept until
// DecryptJoinAcceptPayload replaces them.
owned::Owned<Payload> NewPayloadFor(MType type) {
  if (type == JoinRequest) return std::make_unique<JoinRequestPayload>();
  if (type == JoinAccept) return std::make_unique<DataPayload>();
  return std::make_unique<lorawan::MACPayload>();
}

}  // namespace

Result<Bytes> PHYPayload::MarshalBinary() const {
  if (!MACPayload) return errors::New("lorawan: MACPayload should not be nil");
  // The buffer is local, so a payload that fails halfway leaves the caller no partial frame.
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
  // The body is what remains between header and MIC: a 12-byte frame gives 1 + 7 + 4. At exactly 5
  // bytes the body is empty, and the payload's decoder decides whether that is acceptable.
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
  // The ordered JSON type keeps insertion order, so the order written here is the order of the
  // output.
  return JSON{{"mhdr", JSON{{"mType", MHDR.MType.String()}, {"major", MHDR.Major.String()}}},
              {"macPayload", MACPayload ? MACPayload->ToJSON() : JSON(nullptr)},
              {"mic", MIC.String()}};
}

namespace {

// The frame's JSON tree through the one writer, members in the tree's own
// (field) order. The tree holds only names, hexadecimal and Base64 texts,
// integers, booleans and nulls, which the writer writes as they stand.
void WriteTree(json::Writer& w, const JSON& v) {
  switch (v.type()) {
    case JSON::value_t::object:
      w.BeginObject();
      for (const auto& [key, item] : v.items()) {
        w.Key(key);
        WriteTree(w, item);
      }
      w.EndObject();
      break;
    case JSON::value_t::array:
      w.BeginArray();
      for (const auto& item : v) WriteTree(w, item);
      w.EndArray();
      break;
    case JSON::value_t::string: w.String(v.get_ref<const std::string&>()); break;
    case JSON::value_t::boolean: w.Bool(v.get<bool>()); break;
    // Unsigned integers have their own type in the tree; reading them as such keeps values above
    // the int64_t range intact.
    case JSON::value_t::number_unsigned: w.Uint(v.get<uint64_t>()); break;
    case JSON::value_t::number_integer: w.Int(v.get<int64_t>()); break;
    case JSON::value_t::number_float: w.Double(v.get<double>()); break;
    // Nulls end up here, such as the macPayload of a frame without a payload.
    default: w.Null();
  }
}

}  // namespace

Result<std::string> PHYPayload::MarshalJSON() const {
  json::Writer w;
  WriteTree(w, ToJSON());
  // The writer's error is read once, after the whole tree has been passed to it.
  if (w.error()) return w.error();
  return w.Text();
}

Error PHYPayload::DecodeFRMPayloadToMACCommands() {
  auto* payload = MACPayload.As<lorawan::MACPayload>();
  if (payload == nullptr) return errors::New("lorawan: MACPayload must be of type *MACPayload");
  return payload->DecodeFRMPayloadToMACCommands(IsUplink());
}

JSON DataPayload::ToJSON() const { return JSON{{"bytes", base64::Encode(Bytes)}}; }

}  // namespace vyn::lorawan
