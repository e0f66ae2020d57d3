/*
 * Turns device records into the text the device commands show. Byte values pass through one
 * formatter that picks the layout by name, and the info text calls it for each identifier and key.
 * The table exists in two forms that share the header and row builders: one collects rows from
 * decoded devices in memory, the other makes two passes over encoded devices and writes as it
 * goes. Column widths depend on every row, so in the second form measuring has to finish before
 * the first line is written.
 */
#include "vynctl/cmd/devices_view.h"

#include <chrono>
#include <sstream>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "core/types/hex.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/util/console.h"
#include "vynctl/util/table.h"

namespace vyn::cmd {

std::string CStyle(std::span<const uint8_t> bytes, bool msb_first) {
  std::vector<uint8_t> ordered(bytes.begin(), bytes.end());
  // Only the order of whole bytes is reversed, not the digits within one: 26 00 1A DA becomes DA
  // 1A 00 26.
  if (!msb_first) ordered.assign(bytes.rbegin(), bytes.rend());
  std::string out = "{";
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (i > 0) out += ", ";
    // HexText takes a span, so each byte is passed as a span of length one and comes back as two
    // digits, such as "0x00" for zero.
    out += "0x" + types::HexText(std::span(ordered).subspan(i, 1));
  }
  return out + "}";
}

std::string FormatBytesOf(std::span<const uint8_t> bytes, bool empty, const std::string& own_text,
                          const std::string& layout) {
  // Tested before the layout, so an unset key reads the same in every layout and never appears as
  // a row of zeros.
  if (empty) return "<nil>";
  if (layout == "hex") return types::HexText(bytes);
  if (layout == "lsb") return CStyle(bytes, false) + " (lsb first)";
  if (layout == "msb") return CStyle(bytes, true) + " (msb first)";
  return own_text;
}

std::string LastSeenText(int64_t nanos) {
  if (nanos <= 0) return "never";
  return TimeText(time::Instant::FromUnix(0).Add(std::chrono::nanoseconds(nanos)), true);
}

std::string DeviceInfoText(const handler::Device& device, const std::string& layout) {
  std::ostringstream out;
  out << "\n";
  // The IDs and the description are the Handler's texts, which any
  // collaborator of the application can set: their control characters are
  // shown escaped.
  using format::EscapeControlCharacters;
  out << format::Sprintf("  Application ID: %s\n", EscapeControlCharacters(device.AppID));
  out << format::Sprintf("       Device ID: %s\n", EscapeControlCharacters(device.DevID));
  if (!device.Description.empty())
    out << format::Sprintf("     Description: %s\n", EscapeControlCharacters(device.Description));
  // The location is left out only when both coordinates are zero; a device on the equator or the
  // prime meridian still shows it.
  if (device.Latitude != 0 || device.Longitude != 0) {
    out << format::Sprintf("        Location: %f,%f\n", static_cast<double>(device.Latitude),
                           static_cast<double>(device.Longitude));
  }
  if (const protocol::lorawan::Device* lora = device.GetLoRaWANDevice()) {
    out << format::Sprintf("       Last Seen: %s\n", LastSeenText(lora->LastSeen));
    out << "\n    LoRaWAN Info:\n\n";
    // AppEUI and DevEUI are plain values, wrapped here because FormatBytes takes an optional; the
    // address and keys below are passed as they are.
    out << format::Sprintf("     AppEUI: %s\n", FormatBytes(std::optional(lora->AppEUI), layout));
    // An empty DevEUI is caught here, as FormatBytes would print "<nil>" for it.
    out << format::Sprintf("     DevEUI: %s\n", lora->DevEUI.IsEmpty()
                                                     ? std::string("register on join")
                                                     : FormatBytes(std::optional(lora->DevEUI), layout));
    out << format::Sprintf("    DevAddr: %s\n", FormatBytes(lora->DevAddr, layout));
    out << format::Sprintf("     AppKey: %s\n", FormatBytes(lora->AppKey, layout));
    out << format::Sprintf("    AppSKey: %s\n", FormatBytes(lora->AppSKey, layout));
    out << format::Sprintf("    NwkSKey: %s\n", FormatBytes(lora->NwkSKey, layout));
    out << format::Sprintf("     FCntUp: %d\n", lora->FCntUp);
    out << format::Sprintf("   FCntDown: %d\n", lora->FCntDown);
    out << format::Sprintf("    Options: %s, %s\n", lora->DisableFCntCheck ? "FCntCheckDisabled" : "FCntCheckEnabled",
                           lora->Uses32BitFCnt ? "32BitFCnt" : "16BitFCnt");
  }
  if (!device.Attributes.empty()) {
    out << "\n Attributes:\n";
    for (const auto& [key, value] : device.Attributes) util::PrintKV(key, value, out);
  }
  return out.str();
}

namespace {

// Long descriptions would widen the table past the terminal. The cut
// falls before the character that byte 37 belongs to, so that no UTF-8
// character is split.
std::string ShortDescription(const std::string& description) {
  if (description.size() <= 40) return description;
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte. With 36
  // ASCII letters and then a three-byte character, byte 37 is a continuation and the cut falls at
  // 36. With "..." the result is at most 40 bytes.
  size_t end = 37;
  while (end > 0 && (static_cast<unsigned char>(description[end]) & 0xC0) == 0x80) --end;
  return description.substr(0, end) + "...";
}

std::vector<std::string> DeviceListHeader() { return {"DevID", "AppEUI", "DevEUI", "DevAddr", "Description"}; }

std::vector<std::string> DeviceListRow(const handler::Device& device) {
  const protocol::lorawan::Device* lora = device.GetLoRaWANDevice();
  if (!lora) return {device.DevID};
  const types::DevAddr addr = lora->GetDevAddr();
  // A missing DevEUI and a missing address get different words; the AppEUI is printed as it is,
  // even when zero.
  return {device.DevID, lora->AppEUI.String(), lora->DevEUI.IsEmpty() ? "register on join" : lora->DevEUI.String(),
          addr.IsEmpty() ? "<nil>" : addr.String(), ShortDescription(device.Description)};
}

}  // namespace

std::string DeviceListTable(const std::vector<handler::Device>& devices) {
  util::Table table(DeviceListHeader());
  for (const handler::Device& device : devices) table.AddRow(DeviceListRow(device));
  return table.String();
}

void WriteDeviceListTable(const handler::EncodedDevices& devices, std::ostream& out) {
  constexpr size_t kPiece = 64 << 10;
  // Both passes send their cells through this same conversion, so the widths measured are those of
  // the text actually written.
  const auto shown = [](std::vector<std::string> cells) {
    for (std::string& cell : cells) cell = util::TableLayout::Shown(cell);
    return cells;
  };
  util::TableLayout layout;
  const std::vector<std::string> header = shown(DeviceListHeader());
  layout.Measure(header);
  // One record is reused for every Decode in both passes, so memory use does not grow with decoded
  // devices.
  handler::Device device;
  for (size_t i = 0; i < devices.size(); ++i) {
    devices.Decode(i, device);
    layout.Measure(shown(DeviceListRow(device)));
  }
  std::string text;
  text.reserve(kPiece + 1024);
  layout.AppendLine(header, text);
  for (size_t i = 0; i < devices.size(); ++i) {
    devices.Decode(i, device);
    layout.AppendLine(shown(DeviceListRow(device)), text);
    // Flushing happens after a whole row is appended, so a piece can run past 64 KiB by part of a
    // row; the extra 1024 bytes reserved leave room for that.
    if (text.size() >= kPiece) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  // Writes what remains below the threshold; for an empty list this is the header alone.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace vyn::cmd
