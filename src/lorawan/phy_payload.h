// `PHYPayload`: one LoRaWAN 1.0 frame with its header, payload and MIC, in
// its binary, text (base64) and JSON forms, with its security operations.
//
// Receiving an uplink:
//
//   PHYPayload frame;
//   if (Error err = frame.UnmarshalBinary(bytes)) return err;
//   Result<bool> ok = frame.ValidateMIC(nwkSKey);   // false: MIC mismatch
//   if (Error err = frame.DecryptFRMPayload(appSKey)) return err;
//
// Sending one: fill MHDR and a MACPayload, EncryptFRMPayload(appSKey),
// SetMIC(nwkSKey), MarshalBinary().
//
// Decoded frames own all their bytes; the input can change or go away.
#pragma once

#include <string>
#include <string_view>

#include "lorawan/crypto.h"
#include "lorawan/identifiers.h"
#include "lorawan/join.h"
#include "lorawan/mac_payload.h"
#include "lorawan/mhdr.h"
#include "lorawan/payload.h"

namespace vyn::lorawan {

class PHYPayload {
 public:
  // The header byte, the payload and the 4 MIC bytes. Fails with "lorawan:
  // MACPayload should not be nil" without a payload; payload errors pass
  // through.
  Result<Bytes> MarshalBinary() const;
  // Fails with "lorawan: at least 5 bytes needed to decode PHYPayload" or the
  // payload's error (the new, partly filled payload object then stays and MIC
  // is unchanged). The payload kind follows the message type: JoinRequest a
  // JoinRequestPayload, JoinAccept a DataPayload, every other a MACPayload.
  Error UnmarshalBinary(ByteView data);

  // Standard padded base64 of the binary form.
  Result<std::string> MarshalText() const;
  // Decodes base64 (its error passes through), then the binary form.
  Error UnmarshalText(std::string_view text);

  // {"mhdr":..., "macPayload":... or null, "mic":"..."}.
  Result<std::string> MarshalJSON() const;
  JSON ToJSON() const;

  // Turns a port-0 FRMPayload into MAC commands for the frame's direction;
  // fails with "lorawan: MACPayload must be of type *MACPayload" or the
  // errors of that decoding.
  Error DecodeFRMPayloadToMACCommands();

  // --- Security ------------------------------------------------------------

  // Computes and stores the MIC: the join-request MIC for a
  // JoinRequestPayload, the join-accept MIC for a JoinAcceptPayload, the
  // data-frame MIC otherwise. Data frames fail with "lorawan: MACPayload
  // should not be empty", "lorawan: MACPayload should be of type
  // *MACPayload", the encoder's errors, or "lorawan: message of %d bytes is
  // too long for the MIC (at most 255)". MIC is unchanged on failure.
  Error SetMIC(const AES128Key& key);
  // True when the computed MIC equals the stored one (compared in constant
  // time). A mismatch is no error; a failing computation is.
  Result<bool> ValidateMIC(const AES128Key& key) const;

  // Encrypts the FRMPayload items into one DataPayload (nothing to do for an
  // empty list). Fails with "lorawan: MACPayload must be of type
  // *MACPayload" or the payload encoder's errors.
  Error EncryptFRMPayload(const AES128Key& key);
  // Decrypts the FRMPayload and, with FPort 0, decodes it into MAC commands.
  Error DecryptFRMPayload(const AES128Key& key);

  // Network side: replaces a plain JoinAcceptPayload and its MIC by the
  // encrypted form. Fails with "lorawan: MACPayload value must be of type
  // *JoinAcceptPayload" or the payload encoder's errors.
  Error EncryptJoinAcceptPayload(const AES128Key& key);
  // Device side: replaces the encrypted DataPayload by the decoded
  // JoinAcceptPayload and the plain MIC. Fails with "lorawan: MACPayload must
  // be of type *DataPayload", "lorawan: plaintext must be a multiple of 16
  // bytes" or the payload decoder's error. The MIC is not checked here.
  Error DecryptJoinAcceptPayload(const AES128Key& key);

  lorawan::MHDR MHDR;
  owned::Owned<lorawan::Payload> MACPayload;
  lorawan::MIC MIC;

 private:
  bool IsUplink() const { return IsUplinkType(MHDR.MType); }
  Result<lorawan::MIC> CalculateMIC(const AES128Key& key) const;
  // `payload` is the frame's payload as a MACPayload, or null.
  Result<lorawan::MIC> CalculateDataMIC(const AES128Key& key, const lorawan::MACPayload* payload) const;
  // The payload cipher over `payload`, the frame's MACPayload.
  Error CryptFRMPayload(const AES128Key& key, lorawan::MACPayload& payload);
};

// The LoRaWAN payload cipher: `data` XOR the AES-128 keystream of the blocks
// A_1, A_2, ... for the direction, address and full 32-bit counter. The same
// call decrypts. Returns a new buffer of the same length. Fails with
// "lorawan: FRMPayload of %d bytes is too long to encrypt (at most 4080)",
// because the one-byte block counter would repeat the keystream.
Result<Bytes> EncryptFRMPayload(const AES128Key& key, bool uplink, const DevAddr& dev_addr, uint32_t fcnt,
                                ByteView data);

// The same cipher in place over `data`.
Error CryptFRMPayloadInPlace(const AES128Key& key, bool uplink, const DevAddr& dev_addr, uint32_t fcnt,
                             std::span<uint8_t> data);

}  // namespace vyn::lorawan
