// MICs, payload encryption and join-accept encryption of PHYPayload.
#include <algorithm>
#include <cstring>

#include "common/format/format.h"
#include "lorawan/phy_payload.h"

namespace vyn::lorawan {
namespace {

// The B0 block carries the covered length in one byte.
constexpr size_t kMaxMICMessage = 255;
// The A_i blocks carry the block counter in one byte, starting at 1.
constexpr size_t kMaxCipherBlocks = 255;
// Keystream blocks made per pass through the cipher (kept on the stack).
constexpr size_t kBlocksPerPass = 16;

// The fields that B0 and A_i share: bytes 5 to 13.
void FillFrameBlock(Block& block, uint8_t first, bool uplink, const DevAddr& dev_addr, uint32_t fcnt) {
  block.fill(0);
  block[0] = first;
  block[5] = uplink ? 0 : 1;
  std::reverse_copy(dev_addr.bytes.begin(), dev_addr.bytes.end(), block.begin() + 6);
  for (int i = 0; i < 4; i++) block[10 + i] = static_cast<uint8_t>(fcnt >> (8 * i));
}

// XORs the keystream into the start of `data` (as far as both reach),
// eight bytes at a time.
void XorKeystream(std::span<uint8_t> data, ByteView keystream) {
  size_t n = std::min(data.size(), keystream.size());
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t word, key;
    std::memcpy(&word, &data[i], sizeof word);
    std::memcpy(&key, &keystream[i], sizeof key);
    word ^= key;
    std::memcpy(&data[i], &word, sizeof word);
  }
  for (; i < n; i++) data[i] ^= keystream[i];
}

lorawan::MIC FirstFour(const Block& tag) {
  lorawan::MIC mic;
  std::copy_n(tag.begin(), mic.bytes.size(), mic.bytes.begin());
  return mic;
}

// The buffer that the calling thread builds the MIC's input in, emptied:
// the frame is encoded afresh for every MIC (so a frame changed in memory
// is signed and checked as it now stands) without allocating once the
// buffer has grown to the thread's frames.
Bytes& MICInput() {
  thread_local Bytes input;
  // A frame far beyond what the MIC covers may have grown it; let that go.
  if (input.capacity() > 4 * (kMaxMICMessage + kBlockSize)) Bytes().swap(input);
  input.clear();
  return input;
}

// The MIC of the header byte and an encoded join message.
Result<lorawan::MIC> JoinMIC(const AES128Key& key, const MHDR& mhdr, const Payload& payload) {
  Bytes& msg = MICInput();
  msg.push_back(mhdr.Byte());
  if (Error err = payload.AppendBinary(msg)) return err;
  Result<Block> tag = AESCMAC(key, msg);
  if (!tag.ok()) return tag.error();
  return FirstFour(*tag);
}

}  // namespace

Error CryptFRMPayloadInPlace(const AES128Key& key, bool uplink, const DevAddr& dev_addr, uint32_t fcnt,
                             std::span<uint8_t> data) {
  size_t blocks = (data.size() + kBlockSize - 1) / kBlockSize;
  if (blocks > kMaxCipherBlocks) {
    return errors::New(format::Sprintf("lorawan: FRMPayload of %d bytes is too long to encrypt (at most %d)",
                                       data.size(), kMaxCipherBlocks * kBlockSize));
  }
  Block a;
  FillFrameBlock(a, 0x01, uplink, dev_addr, fcnt);
  std::array<uint8_t, kBlocksPerPass * kBlockSize> stream;
  for (size_t done = 0; done < blocks; done += kBlocksPerPass) {
    size_t pass = std::min(kBlocksPerPass, blocks - done);
    for (size_t k = 0; k < pass; k++) {
      a[15] = static_cast<uint8_t>(done + k + 1);
      std::copy(a.begin(), a.end(), stream.begin() + k * kBlockSize);
    }
    std::span<uint8_t> keystream(stream.data(), pass * kBlockSize);
    if (Error err = AESEncryptBlocks(key, keystream, keystream)) return err;
    XorKeystream(data.subspan(done * kBlockSize), keystream);
  }
  return Error();
}

Result<Bytes> EncryptFRMPayload(const AES128Key& key, bool uplink, const DevAddr& dev_addr, uint32_t fcnt,
                                ByteView data) {
  Bytes out(data.begin(), data.end());
  if (Error err = CryptFRMPayloadInPlace(key, uplink, dev_addr, fcnt, out)) return err;
  return out;
}

Result<lorawan::MIC> PHYPayload::CalculateDataMIC(const AES128Key& key, const lorawan::MACPayload* payload) const {
  if (!MACPayload) return errors::New("lorawan: MACPayload should not be empty");
  if (payload == nullptr) return errors::New("lorawan: MACPayload should be of type *MACPayload");
  // B0 and the message in one buffer, so that the MAC takes them in one call.
  Bytes& input = MICInput();
  input.resize(kBlockSize);
  input.push_back(MHDR.Byte());
  if (Error err = payload->AppendBinary(input)) return err;
  size_t length = input.size() - kBlockSize;
  // The length byte of B0 would silently wrap and give a MIC that no peer
  // computes; refuse instead.
  if (length > kMaxMICMessage) {
    return errors::New(
        format::Sprintf("lorawan: message of %d bytes is too long for the MIC (at most %d)", length, kMaxMICMessage));
  }
  Block b0;
  FillFrameBlock(b0, 0x49, IsUplink(), payload->FHDR.DevAddr, payload->FHDR.FCnt);
  b0[15] = static_cast<uint8_t>(length);
  std::copy(b0.begin(), b0.end(), input.begin());
  Result<Block> tag = AESCMAC(key, input);
  if (!tag.ok()) return tag.error();
  return FirstFour(*tag);
}

Result<lorawan::MIC> PHYPayload::CalculateMIC(const AES128Key& key) const {
  // Data frames first: they are nearly all the traffic.
  const auto* data = MACPayload.As<lorawan::MACPayload>();
  if (data != nullptr) return CalculateDataMIC(key, data);
  if (const auto* join = MACPayload.As<JoinRequestPayload>()) return JoinMIC(key, MHDR, *join);
  if (const auto* accept = MACPayload.As<JoinAcceptPayload>()) return JoinMIC(key, MHDR, *accept);
  return CalculateDataMIC(key, nullptr);
}

Error PHYPayload::SetMIC(const AES128Key& key) {
  Result<lorawan::MIC> mic = CalculateMIC(key);
  if (!mic.ok()) return mic.error();
  MIC = *mic;
  return Error();
}

Result<bool> PHYPayload::ValidateMIC(const AES128Key& key) const {
  Result<lorawan::MIC> mic = CalculateMIC(key);
  if (!mic.ok()) return mic.error();
  return ConstantTimeEqual(mic->bytes, MIC.bytes);
}

Error PHYPayload::EncryptFRMPayload(const AES128Key& key) {
  auto* payload = MACPayload.As<lorawan::MACPayload>();
  if (payload == nullptr) return errors::New("lorawan: MACPayload must be of type *MACPayload");
  return CryptFRMPayload(key, *payload);
}

Error PHYPayload::CryptFRMPayload(const AES128Key& key, lorawan::MACPayload& payload) {
  if (payload.FRMPayload.empty()) return Error();
  const FHDR& header = payload.FHDR;
  if (payload.FRMPayload.size() == 1) {
    // The usual case, one DataPayload: its bytes are the cipher's input and
    // can take the result in place.
    if (auto* data = payload.FRMPayload[0].As<DataPayload>()) {
      return CryptFRMPayloadInPlace(key, IsUplink(), header.DevAddr, header.FCnt, data->Bytes);
    }
  }
  Bytes data;
  data.reserve(kMaxMICMessage);
  if (Error err = payload.AppendPayload(data)) return err;
  if (Error err = CryptFRMPayloadInPlace(key, IsUplink(), header.DevAddr, header.FCnt, data)) return err;
  payload.FRMPayload.clear();
  payload.FRMPayload.emplace_back(std::make_unique<DataPayload>(std::move(data)));
  return Error();
}

Error PHYPayload::DecryptFRMPayload(const AES128Key& key) {
  // The cipher is its own inverse.
  auto* payload = MACPayload.As<lorawan::MACPayload>();
  if (payload == nullptr) return errors::New("lorawan: MACPayload must be of type *MACPayload");
  if (Error err = CryptFRMPayload(key, *payload)) return err;
  if (payload->FPort == 0) return payload->DecodeFRMPayloadToMACCommands(IsUplink());
  return Error();
}

Error PHYPayload::EncryptJoinAcceptPayload(const AES128Key& key) {
  const auto* accept = MACPayload.As<JoinAcceptPayload>();
  if (accept == nullptr) return errors::New("lorawan: MACPayload value must be of type *JoinAcceptPayload");
  Bytes text;
  if (Error err = accept->AppendBinary(text)) return err;
  text.insert(text.end(), MIC.bytes.begin(), MIC.bytes.end());
  // The network encrypts with the AES decrypt operation so that the device
  // only needs the encrypt operation to read the accept.
  if (Error err = AESDecryptBlocks(key, text, text)) return err;
  std::copy(text.end() - MIC.bytes.size(), text.end(), MIC.bytes.begin());
  text.resize(text.size() - MIC.bytes.size());
  MACPayload = std::make_unique<DataPayload>(std::move(text));
  return Error();
}

Error PHYPayload::DecryptJoinAcceptPayload(const AES128Key& key) {
  const auto* encrypted = MACPayload.As<DataPayload>();
  if (encrypted == nullptr) return errors::New("lorawan: MACPayload must be of type *DataPayload");
  Bytes text = encrypted->Bytes;
  text.insert(text.end(), MIC.bytes.begin(), MIC.bytes.end());
  if (text.size() % kBlockSize != 0) return errors::New("lorawan: plaintext must be a multiple of 16 bytes");
  if (Error err = AESEncryptBlocks(key, text, text)) return err;
  MACPayload = std::make_unique<JoinAcceptPayload>();
  std::copy(text.end() - MIC.bytes.size(), text.end(), MIC.bytes.begin());
  ByteView accept(text.data(), text.size() - MIC.bytes.size());
  return MACPayload->UnmarshalBinary(IsUplink(), accept);
}

}  // namespace vyn::lorawan
