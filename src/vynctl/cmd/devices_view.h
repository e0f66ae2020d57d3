// What `devices info` and `devices list` print of a Handler's device record:
// identifiers and keys in three byte layouts (plain hexadecimal, or C array
// syntax in msb- or lsb-first order, for pasting into device firmware), the
// field-by-field info text and the device table. Pure functions on records,
// so the layouts are tested without a Handler.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handler.h"

namespace vyn::cmd {

// "{0x26, 0x00, 0x1A, 0xDA}": the bytes as "0x%02X" joined by ", " in
// braces, in stored order when msb_first, else reversed. Never fails.
std::string CStyle(std::span<const uint8_t> bytes, bool msb_first);

// The text of one identifier or key in the layout `layout`: "<nil>" for an
// absent or all-zero value in every layout; "hex" upper-case hexadecimal;
// "msb" / "lsb" the C array form followed by " (msb first)" / " (lsb
// first)"; any other layout name (compared exactly, so "HEX" too) the
// value's own text form.
template <class T>
std::string FormatBytes(const std::optional<T>& value, const std::string& layout);
std::string FormatBytesOf(std::span<const uint8_t> bytes, bool empty, const std::string& own_text,
                          const std::string& layout);

template <class T>
std::string FormatBytes(const std::optional<T>& value, const std::string& layout) {
  if (!value) return "<nil>";
  std::vector<uint8_t> bytes = value->Bytes();
  return FormatBytesOf(bytes, value->IsEmpty(), value->String(), layout);
}

// "never" for 0 or less, else the local time `nanos` after the epoch as
// "2017-03-02 14:05:09.5 +0100 CET" (fraction only when not zero).
std::string LastSeenText(int64_t nanos);

// The lines `devices info` prints after "Found device", starting with the
// empty line; attributes with an empty value print nothing.
std::string DeviceInfoText(const handler::Device& device, const std::string& layout);

// The device table of `devices list`, header row first, one row per device
// in the given order (a device without a LoRaWAN record gets its ID only).
std::string DeviceListTable(const std::vector<handler::Device>& devices);
// The same table for every device of `devices`, written to `out` piece by
// piece: each device is decoded once to measure the columns and once more
// to write its row, so no row is held.
void WriteDeviceListTable(const handler::EncodedDevices& devices, std::ostream& out);

}  // namespace vyn::cmd
