/*
 * Builds device import records from Handler devices, encodes them as JSON lines and writes them to
 * a stream or a file descriptor. exportV3Device fills a v3Device, and WriteRecord encodes it
 * through the small write helpers, which share one json::Writer. MarshalV3Device and
 * AppendV3Device wrap that encoding, and V3Writer gathers appended lines into large pieces, so its
 * user must call Flush after the last record. RemoveAppKey is separate: it changes the Handler
 * device itself.
 */
#include "vynctl/util/export.h"

#include <unistd.h>

#include <cerrno>

#include "core/types/record_kinds.h"
#include "utils/files/system_error.h"

namespace vyn::util {

namespace {


bool hasAppKey(const protocol::lorawan::Device* dev) { return dev != nullptr && !dev->GetAppKey().IsEmpty(); }

// The AppSKey is not required: a device with an address and a NwkSKey but no AppSKey still exports
// a session, with an empty text for that key.
bool hasSession(const protocol::lorawan::Device* dev) {
  return dev != nullptr && !dev->GetDevAddr().IsEmpty() && !dev->GetNwkSKey().IsEmpty();
}

using json::Name;

// Writes a key as an object of its own, {"key": "..."}; the inner member is present even when the
// text is empty.
void writeKey(json::Writer& w, const Name& name, const v3DeviceKey& key) {
  w.Key(name);
  w.BeginObject();
  w.Key(Name("key"));
  w.String(key.Key);
  w.EndObject();
}

void writeStringIfSet(json::Writer& w, const Name& name, const std::string& value) {
  if (value.empty()) return;
  w.Key(name);
  w.String(value);
}

// "application_ids" is written as an object even when it has no members, whereas the EUIs and the
// address disappear when empty.
void writeIDs(json::Writer& w, const v3DeviceIDs& ids) {
  w.Key(Name("ids"));
  w.BeginObject();
  w.Key(Name("device_id"));
  w.String(ids.DeviceID);
  w.Key(Name("application_ids"));
  w.BeginObject();
  writeStringIfSet(w, Name("application_id"), ids.ApplicationIDs.ApplicationID);
  w.EndObject();
  writeStringIfSet(w, Name("dev_eui"), ids.DevEUI);
  writeStringIfSet(w, Name("join_eui"), ids.JoinEUI);
  writeStringIfSet(w, Name("dev_addr"), ids.DevAddr);
  w.EndObject();
}

// Zero coordinates are left out one by one: latitude 0 with longitude 5 gives just "longitude".
// NaN differs from 0, so it reaches the encoder, which rejects it.
void writeLocation(json::Writer& w, const v3DeviceLocation& loc) {
  w.BeginObject();
  if (loc.Latitude != 0) {
    w.Key(Name("latitude"));
    w.Float64(loc.Latitude);
  }
  if (loc.Longitude != 0) {
    w.Key(Name("longitude"));
    w.Float64(loc.Longitude);
  }
  if (loc.Altitude != 0) {
    w.Key(Name("altitude"));
    w.Int(loc.Altitude);
  }
  writeStringIfSet(w, Name("source"), loc.Source);
  w.EndObject();
}

// The two flags are written even when false, so a reader sees an explicit setting rather than a
// missing one.
void writeMACSettings(json::Writer& w, const v3DeviceMACSettings& mac) {
  w.Key(Name("mac_settings"));
  w.BeginObject();
  w.Key(Name("rx1_delay"));
  w.BeginObject();
  writeStringIfSet(w, Name("value"), mac.Rx1Delay.Value);
  w.EndObject();
  w.Key(Name("supports_32_bit_f_cnt"));
  w.Bool(mac.Supports32BitFCnt);
  w.Key(Name("resets_f_cnt"));
  w.Bool(mac.ResetsFCnt);
  if (!mac.FactoryPresetFrequencies.empty()) {
    w.Key(Name("factory_preset_frequencies"));
    w.BeginArray();
    for (uint64_t f : mac.FactoryPresetFrequencies) w.Uint(f);
    w.EndArray();
  }
  w.EndObject();
}

void writeSession(json::Writer& w, const v3DeviceSession& s) {
  w.Key(Name("session"));
  w.BeginObject();
  w.Key(Name("dev_addr"));
  w.String(s.DevAddr);
  w.Key(Name("keys"));
  w.BeginObject();
  writeKey(w, Name("app_s_key"), s.Keys.AppSKey);
  writeKey(w, Name("f_nwk_s_int_key"), s.Keys.FNwkSIntKey);
  w.EndObject();
  w.Key(Name("last_f_cnt_up"));
  w.Uint(s.LastFCntUp);
  w.Key(Name("last_n_f_cnt_down"));
  w.Uint(s.LastNFCntDown);
  w.EndObject();
}

}  // namespace

// Built on the first call and kept for the rest of the run, so callers may hold the reference.
const std::vector<std::string>& FrequencyPlans() {
  static const std::vector<std::string> plans = {
      "AS_920_923_LBT",    "AS_920_923",        "AS_923_925_LBT",   "AS_923_925_VYN_AU",
      "AS_923_925",        "AU_915_928_FSB_1",  "AU_915_928_FSB_2", "AU_915_928_FSB_6",
      "CN_470_510_FSB_11", "EU_863_870_VYN",    "EU_863_870",       "IN_865_867",
      "KR_920_923_VYN",    "RU_864_870_VYN",    "US_902_928_FSB_1", "US_902_928_FSB_2",
  };
  return plans;
}

Result<std::string> getOption(const std::vector<std::string>& options, std::string_view value) {
  for (const std::string& option : options) {
    if (option == value) return option;
  }
  return errors::New("invalid_value");
}

Result<v3Device> exportV3Device(const handler::Device& device, std::string_view frequencyPlanID) {
  v3Device out;
  if (errors::Error err = exportV3Device(device, frequencyPlanID, out)) return err;
  return out;
}

errors::Error exportV3Device(const handler::Device& device, std::string_view frequencyPlanID, v3Device& out) {
  // Checked before `out` is touched, which is what leaves the caller's record unchanged on
  // failure.
  Result<std::string> plan = getOption(FrequencyPlans(), frequencyPlanID);
  if (!plan.ok()) return plan.error();

  // Every field is set anew, through assignments that keep the texts'
  // storage of the record's earlier use.
  const protocol::lorawan::Device* dev = device.GetLoRaWANDevice();
  out.IDs.DeviceID.assign(device.GetDevID());
  out.IDs.ApplicationIDs.ApplicationID.assign(device.GetAppID());
  // Cleared first because `out` may still hold the previous device's values, and a device without
  // a LoRaWAN record sets none of these below.
  out.IDs.DevEUI.clear();
  out.IDs.JoinEUI.clear();
  out.IDs.DevAddr.clear();
  if (dev != nullptr) {
    out.IDs.DevEUI = dev->GetDevEUI().String();
    out.IDs.JoinEUI = dev->GetAppEUI().String();
  }

  // Comparisons with 0 are false for NaN, so a NaN position counts as set
  // and later fails the write rather than silently vanishing.
  out.Locations.clear();
  // One non-zero coordinate is enough for a location. An altitude alone is not: a device at 0, 0
  // with altitude 30 exports none.
  if (!(device.GetLatitude() == 0) || !(device.GetLongitude() == 0)) {
    out.Locations["user"] = v3DeviceLocation{
        .Latitude = device.GetLatitude(),
        .Longitude = device.GetLongitude(),
        .Altitude = device.GetAltitude(),
        .Source = "SOURCE_REGISTRY",
    };
  }

  out.Name.assign(device.GetDevID());
  out.Description.assign(device.GetDescription());
  out.Attributes = device.GetAttributes();

  out.SupportsJoin = false;
  out.RootKeys.reset();
  // "supports_join" follows from the AppKey alone: without one, the flag stays false and the
  // record has no root keys.
  if (hasAppKey(dev)) {
    out.RootKeys = v3DeviceRootKeys{.AppKey = {.Key = dev->GetAppKey().String()}};
    out.SupportsJoin = true;
  }
  out.DevAddr.clear();
  out.Session.reset();
  if (hasSession(dev)) {
    out.DevAddr = dev->GetDevAddr().String();
    // The session was reset above, so emplace starts from a fresh one and nothing of an earlier
    // device's keys or counters remains.
    v3DeviceSession& session = out.Session.emplace();
    session.DevAddr = out.DevAddr;
    session.Keys.AppSKey.Key = dev->GetAppSKey().String();  // empty text when all zero
    session.Keys.FNwkSIntKey.Key = dev->GetNwkSKey().String();
    session.LastFCntUp = dev->GetFCntUp();
    session.LastNFCntDown = dev->GetFCntDown();
  }
  out.NetID.clear();

  out.MACSettings.Rx1Delay.Value.assign("RX_DELAY_1");
  out.MACSettings.Supports32BitFCnt = dev != nullptr && dev->GetUses32BitFCnt();
  out.MACSettings.ResetsFCnt = dev != nullptr && dev->GetDisableFCntCheck();
  out.MACSettings.FactoryPresetFrequencies.clear();
  out.MACVersion.assign("MAC_V1_0_2");
  out.PHYVersion.assign("PHY_V1_0_2_REV_B");
  out.FrequencyPlanID.assign(*plan);
  return {};
}

namespace {

// Writes the record at the end of `out`; on an error, what it wrote stays.
errors::Error WriteRecord(std::string& out, const v3Device& d) {
  // The writer appends straight to `out`. Encoding errors are not checked step by step; they are
  // read once from the writer at the end, so the text may be incomplete when an error is returned.
  json::Writer w(out, types::kRecordEscapes);
  w.BeginObject();
  writeIDs(w, d.IDs);
  writeStringIfSet(w, Name("name"), d.Name);
  writeStringIfSet(w, Name("description"), d.Description);
  if (!d.Attributes.empty()) {
    w.Key(Name("attributes"));
    w.BeginObject();
    for (const auto& [name, value] : d.Attributes) {
      // Attribute names come from the device, so they are passed as plain strings rather than
      // through Name like the fixed keys.
      w.Key(name);
      w.String(value);
    }
    w.EndObject();
  }
  writeStringIfSet(w, Name("dev_addr"), d.DevAddr);
  if (!d.Locations.empty()) {
    w.Key(Name("locations"));
    w.BeginObject();
    for (const auto& [name, loc] : d.Locations) {
      w.Key(name);
      writeLocation(w, loc);
    }
    w.EndObject();
  }
  w.Key(Name("lorawan_version"));
  w.String(d.MACVersion);
  w.Key(Name("lorawan_phy_version"));
  w.String(d.PHYVersion);
  w.Key(Name("frequency_plan_id"));
  w.String(d.FrequencyPlanID);
  w.Key(Name("supports_join"));
  w.Bool(d.SupportsJoin);
  if (d.RootKeys) {
    w.Key(Name("root_keys"));
    w.BeginObject();
    writeKey(w, Name("app_key"), d.RootKeys->AppKey);
    w.EndObject();
  }
  if (!d.NetID.empty()) {
    w.Key(Name("net_id"));
    w.Bytes(d.NetID);
  }
  writeMACSettings(w, d.MACSettings);
  if (d.Session) writeSession(w, *d.Session);
  w.EndObject();
  return w.error();
}

}  // namespace

Result<std::string> MarshalV3Device(const v3Device& device) {
  std::string text;
  if (errors::Error err = WriteRecord(text, device)) return err;
  return text;
}

errors::Error AppendV3Device(std::string& out, const v3Device& device) {
  // Remembers where the record begins, so that a failed encoding is cut off again and lines
  // already in `out` stay whole.
  const size_t start = out.size();
  if (errors::Error err = WriteRecord(out, device)) {
    out.resize(start);
    return err;
  }
  out += '\n';
  return {};
}

errors::Error WriteV3Device(std::ostream& out, const v3Device& device) {
  // The line is completed in memory first, so an encoding error leaves the stream untouched.
  std::string line;
  if (errors::Error err = AppendV3Device(line, device)) return err;
  out << line;
  // Flushed before the stream is tested, because a buffered stream may report a failed write only
  // then.
  out.flush();
  if (!out) return errors::New("could not write the device record");
  return {};
}

namespace {
// 65536 bytes: the amount of held text at which Write starts to send it out.
constexpr size_t kPiece = 64 << 10;
}  // namespace

// The extra 4096 bytes leave room for the record that crosses the limit: with 65535 bytes held, a
// line of up to 4097 bytes still fits without a new allocation.
V3Writer::V3Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)) { held_.reserve(kPiece + 4096); }

errors::Error V3Writer::Write(const v3Device& device) {
  if (errors::Error err = AppendV3Device(held_, device)) return err;
  if (held_.size() >= kPiece) return Flush();
  return {};
}

// Loops because one write may take just part of the text: of 70000 bytes, a first write of 65536
// leaves 4464 for the next round. With nothing held it makes no system call and succeeds.
errors::Error V3Writer::Flush() {
  std::string_view rest = held_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as EIO instead of looping forever. The
      // code is saved before other calls can change errno.
      const int code = n < 0 ? errno : EIO;
      // The held text is dropped on failure too, so a later Flush cannot repeat the part that was
      // already written.
      held_.clear();
      return files::SystemError("write", name_, code);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  held_.clear();
  return {};
}

std::optional<std::string> RemoveAppKey(handler::Device& device, std::string_view saveToAttribute) {
  protocol::lorawan::Device* dev = device.GetLoRaWANDevice();
  if (!hasAppKey(dev)) return std::nullopt;
  // The text is taken before the key is overwritten, since it is needed for both the attribute and
  // the result.
  std::string old = dev->GetAppKey().String();
  dev->AppKey = types::AppKey();
  if (!saveToAttribute.empty()) device.Attributes[std::string(saveToAttribute)] = old;
  return old;
}

}  // namespace vyn::util
