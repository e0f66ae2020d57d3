// `Message`: one LoRaWAN 1.0 data frame as an end device sends it, for the
// simulation commands. It holds the device's session (address and the two
// session keys) and the settings of one frame; `Bytes` builds the uplink
// that is handed to a Router, `Unmarshal` reads a frame that came back from
// the network, checks its MIC with the same session and decrypts it.
//
//   Message m;
//   m.SetDevice(dev_addr, nwk_s_key, app_s_key);
//   m.SetMessage(/*confirmed=*/false, /*ack=*/false, /*fcnt=*/2, {'t', 'e', 's', 't'});
//   Result<std::vector<uint8_t>> frame = m.Bytes();   // 40 F17DBE49 00 0200 01 95437876 2B11FF0D
//
// The join of a device goes through `JoinRequestBytes` and
// `ReadJoinAccept`:
//
//   std::vector<uint8_t> request = JoinRequestBytes(app_eui, dev_eui, app_key, dev_nonce);   // 23 bytes
//   Result<JoinedSession> s = ReadJoinAccept(downlink, app_key, dev_nonce);
//
// All bit-level work goes through the frame codec (src/lorawan). A Message
// belongs to the one thread that uses it.
#pragma once

#include <cstdint>
#include <vector>

#include "api/router/router.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "lorawan/identifiers.h"
#include "utils/errors/errors.h"
#include "utils/errors/result.h"

namespace vyn::util {

class Message {
 public:
  // Stores the session the frames are built and checked with.
  void SetDevice(const types::DevAddr& dev_addr, const types::NwkSKey& nwk_s_key, const types::AppSKey& app_s_key);
  // Stores the settings of the next frame; FPort is left as it is.
  void SetMessage(bool confirmed, bool ack, int64_t fcnt, std::vector<uint8_t> payload);

  // The encoded uplink: MHDR (0x40, or 0x80 when confirmed), the address,
  // FCtrl (only the ACK bit), the low 16 bits of FCnt, the port byte
  // (always present), the payload encrypted with the AppSKey (with the
  // NwkSKey on port 0, which carries MAC commands) and the MIC signed with
  // the NwkSKey; the full low 32 bits of FCnt feed the cipher
  // and the MIC. A payload without a port is sent on port 1, and FPort
  // stays 1 afterwards. Fails with the frame codec's error for a payload
  // too long for the MIC (more than 246 bytes) or the cipher.
  Result<std::vector<uint8_t>> Bytes();

  // Reads a frame of this session: FCnt becomes the 16 bits on air, FPort
  // the port byte (-1 without one) and Payload the decrypted payload (empty
  // without one). On port 0 the payload holds MAC commands, decrypted with
  // the NwkSKey; Payload then gets their bytes as they were sent. Fails with "Invalid MIC"
  // (a MIC that differs or that cannot be computed, as for bytes that do not
  // decode) or "No MACPayload" (a correctly signed join request); after a
  // failure the record is unchanged.
  errors::Error Unmarshal(const std::vector<uint8_t>& data);

  int64_t FCnt = 0;
  int FPort = 0;  // 0: not set when building; -1: the read frame had none
  bool confirmed = false;
  bool ack = false;
  std::vector<uint8_t> Payload;  // plain application payload

 private:
  // The key of the payload cipher on `port`.
  lorawan::AES128Key PayloadKey(uint8_t port) const;

  types::DevAddr dev_addr_;
  types::NwkSKey nwk_s_key_;
  types::AppSKey app_s_key_;
};

// The session a join-accept gives the device.
struct JoinedSession {
  types::DevAddr dev_addr;
  types::NwkSKey nwk_s_key;
  types::AppSKey app_s_key;
};

// The join request of a device: MHDR 0x00, the AppEUI, the DevEUI and the
// DevNonce each in reversed byte order, and the MIC signed with the AppKey;
// 23 bytes. Never fails.
std::vector<uint8_t> JoinRequestBytes(const types::AppEUI& app_eui, const types::DevEUI& dev_eui,
                                      const types::AppKey& app_key, const types::DevNonce& dev_nonce);

// "No JoinAccept in downlink" (compare by identity): the downlink holds no
// LoRaWAN message, or one without a join-accept.
const errors::Error& ErrNoJoinAccept();

// Reads the join-accept of `downlink` (decoding its payload first when its
// message is absent): decrypts it with the AppKey, checks its MIC with the
// AppKey and derives the session keys with the join's DevNonce. Fails with
// `ErrNoJoinAccept()`, "Invalid MIC" (a join-accept signed with another key,
// or one that does not decrypt), or the key derivation's error.
Result<JoinedSession> ReadJoinAccept(router::DownlinkMessage& downlink, const types::AppKey& app_key,
                                     const types::DevNonce& dev_nonce);

}  // namespace vyn::util
