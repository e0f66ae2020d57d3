#include "vynctl/util/export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/types/hex.h"
#include "core/types/record_kinds.h"
#include "utils/base64/base64.h"
#include "utils/files/system_error.h"
#include "utils/json/quote.h"
#include "utils/json/writer.h"

namespace vyn::util {

namespace {

bool HasAppKey(const protocol::lorawan::Device* dev) { return dev != nullptr && !dev->GetAppKey().IsEmpty(); }

bool HasSession(const protocol::lorawan::Device* dev) {
  return dev != nullptr && !dev->GetDevAddr().IsEmpty() && !dev->GetNwkSKey().IsEmpty();
}

// The identifier's text form over `out`, in the room `out` already has.
template <class Identifier>
void AssignText(std::string& out, const Identifier& value) {
  types::AssignIdentifierText(out, value.Array());
}

}  // namespace

const std::vector<std::string>& FrequencyPlans() {
  static const std::vector<std::string> plans = {
      "AS_920_923_LBT",    "AS_920_923",        "AS_923_925_LBT",   "AS_923_925_VYN_AU",
      "AS_923_925",        "AU_915_928_FSB_1",  "AU_915_928_FSB_2", "AU_915_928_FSB_6",
      "CN_470_510_FSB_11", "EU_863_870_VYN",    "EU_863_870",       "IN_865_867",
      "KR_920_923_VYN",    "RU_864_870_VYN",    "US_902_928_FSB_1", "US_902_928_FSB_2",
  };
  return plans;
}

Result<std::string> GetOption(const std::vector<std::string>& options, std::string_view value) {
  for (const std::string& option : options) {
    if (option == value) return option;
  }
  return errors::New("invalid_value");
}

Result<V3Device> ExportV3Device(const handler::Device& device, std::string_view frequency_plan_id) {
  V3Device out;
  if (errors::Error err = ExportV3Device(device, frequency_plan_id, out)) return err;
  return out;
}

errors::Error ExportV3Device(const handler::Device& device, std::string_view frequency_plan_id, V3Device& out) {
  Result<std::string> plan = GetOption(FrequencyPlans(), frequency_plan_id);
  if (!plan.ok()) return plan.error();

  // Every field is set anew, through assignments that keep the texts'
  // storage of the record's earlier use.
  const protocol::lorawan::Device* dev = device.GetLoRaWANDevice();
  out.IDs.DeviceID.assign(device.GetDevID());
  out.IDs.ApplicationIDs.ApplicationID.assign(device.GetAppID());
  out.IDs.DevAddr.clear();
  if (dev != nullptr) {
    AssignText(out.IDs.DevEUI, dev->DevEUI);
    AssignText(out.IDs.JoinEUI, dev->AppEUI);
  } else {
    out.IDs.DevEUI.clear();
    out.IDs.JoinEUI.clear();
  }

  // Comparisons with 0 are false for NaN, so a NaN position counts as set
  // and later fails the write rather than silently vanishing.
  out.Locations.clear();
  if (!(device.GetLatitude() == 0) || !(device.GetLongitude() == 0)) {
    out.Locations["user"] = V3DeviceLocation{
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
  if (HasAppKey(dev)) {
    V3DeviceRootKeys& root_keys = out.RootKeys ? *out.RootKeys : out.RootKeys.emplace();
    AssignText(root_keys.AppKey.Key, *dev->AppKey);
    out.SupportsJoin = true;
  } else {
    out.RootKeys.reset();
  }
  out.DevAddr.clear();
  if (HasSession(dev)) {
    AssignText(out.DevAddr, *dev->DevAddr);
    V3DeviceSession& session = out.Session ? *out.Session : out.Session.emplace();
    session.DevAddr.assign(out.DevAddr);
    AssignText(session.Keys.AppSKey.Key, dev->GetAppSKey());  // empty text when all zero
    AssignText(session.Keys.FNwkSIntKey.Key, *dev->NwkSKey);
    session.LastFCntUp = dev->GetFCntUp();
    session.LastNFCntDown = dev->GetFCntDown();
  } else {
    out.Session.reset();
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

// The line of a record in its fixed shape, the bytes json::Writer would
// give for it: each run of keys and punctuation between two values goes on
// in one piece, quotes included, and the values in between are escaped as
// json::Quote escapes them. The line is written into room made at the end
// of `out` in large steps (so that a piece costs a copy, not an append),
// and `out` ends where the line does once the writer is gone.
//
//   {
//     LineWriter w(out);
//     w.Raw(R"({"name":")"); w.Text(name); w.Raw(R"("})");
//   }
class LineWriter {
 public:
  explicit LineWriter(std::string& out) : out_(out), used_(out.size()) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() { out_.resize(used_); }

  // A piece of the line's shape, its length known when the program is
  // built (so that it goes on as a copy of that many bytes).
  template <size_t N>
  void Raw(const char (&text)[N]) {
    std::memcpy(Room(N - 1), text, N - 1);
  }
  void Raw(std::string_view text) { std::memcpy(Room(text.size()), text.data(), text.size()); }
  // A text's characters, escaped; the quotes around it are the caller's.
  void Text(std::string_view text) {
    if (json::IsPlain(text)) return Raw(text);
    out_.resize(used_);
    json::AppendEscaped(out_, text, types::kRecordEscapes);
    used_ = out_.size();
  }
  // The member `key` (a Raw piece such as R"(,"name":")") and `text`
  // followed by its closing quote, when `text` is not empty.
  void TextIfSet(std::string_view key, std::string_view text) {
    if (text.empty()) return;
    Raw(key);
    Text(text);
    Raw("\"");
  }
  void Bool(bool v) {
    if (v) {
      Raw("true");
    } else {
      Raw("false");
    }
  }
  template <class Integer>
  void Decimal(Integer v) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    Raw(std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
  }
  // The shortest form, by json::Writer itself: a value that has none is
  // written as null and is the line's error.
  void Float64(double v) {
    out_.resize(used_);
    json::Writer number(out_, types::kRecordEscapes);
    number.Float64(v);
    used_ = out_.size();
    if (number.error() && !error_) error_ = number.error();
  }

  const errors::Error& error() const { return error_; }

 private:
  static constexpr size_t kStep = 1024;  // room for a usual line

  // Where the next `n` bytes go, past what is written.
  char* Room(size_t n) {
    if (out_.size() - used_ < n) Grow(n);
    char* at = out_.data() + used_;
    used_ += n;
    return at;
  }
  // Out of line, so that Room stays small enough to be inlined into every
  // piece.
  [[gnu::noinline]] void Grow(size_t n) { out_.resize(used_ + std::max(n, kStep)); }

  std::string& out_;
  size_t used_;  // the end of what is written; `out_` may reach beyond it
  errors::Error error_;
};

void WriteIDs(LineWriter& w, const V3DeviceIDs& ids) {
  w.Raw(R"({"ids":{"device_id":")");
  w.Text(ids.DeviceID);
  w.Raw(R"(","application_ids":{)");
  if (!ids.ApplicationIDs.ApplicationID.empty()) {
    w.Raw(R"("application_id":")");
    w.Text(ids.ApplicationIDs.ApplicationID);
    w.Raw("\"");
  }
  w.Raw("}");
  w.TextIfSet(R"(,"dev_eui":")", ids.DevEUI);
  w.TextIfSet(R"(,"join_eui":")", ids.JoinEUI);
  w.TextIfSet(R"(,"dev_addr":")", ids.DevAddr);
  w.Raw("}");
}

void WriteAttributes(LineWriter& w, const std::map<std::string, std::string>& attributes) {
  if (attributes.empty()) return;
  w.Raw(R"(,"attributes":{)");
  const char* separator = "\"";
  for (const auto& [name, value] : attributes) {
    w.Raw(separator);
    w.Text(name);
    w.Raw(R"(":")");
    w.Text(value);
    separator = R"(",")";
  }
  w.Raw("\"}");
}

void WriteLocation(LineWriter& w, const V3DeviceLocation& loc) {
  std::string_view separator = "\"";
  const auto key = [&](std::string_view name) {
    w.Raw(separator);
    w.Raw(name);
    separator = ",\"";
  };
  w.Raw("{");
  if (loc.Latitude != 0) {
    key(R"(latitude":)");
    w.Float64(loc.Latitude);
  }
  if (loc.Longitude != 0) {
    key(R"(longitude":)");
    w.Float64(loc.Longitude);
  }
  if (loc.Altitude != 0) {
    key(R"(altitude":)");
    w.Decimal(loc.Altitude);
  }
  if (!loc.Source.empty()) {
    key(R"(source":")");
    w.Text(loc.Source);
    w.Raw("\"");
  }
  w.Raw("}");
}

void WriteLocations(LineWriter& w, const std::map<std::string, V3DeviceLocation>& locations) {
  if (locations.empty()) return;
  w.Raw(R"(,"locations":{)");
  std::string_view separator = "\"";
  for (const auto& [name, loc] : locations) {
    w.Raw(separator);
    w.Text(name);
    w.Raw(R"(":)");
    WriteLocation(w, loc);
    separator = ",\"";
  }
  w.Raw("}");
}

void WriteMACSettings(LineWriter& w, const V3DeviceMACSettings& mac) {
  w.Raw(R"(,"mac_settings":{"rx1_delay":{)");
  if (!mac.Rx1Delay.Value.empty()) {
    w.Raw(R"("value":")");
    w.Text(mac.Rx1Delay.Value);
    w.Raw("\"");
  }
  w.Raw(R"(},"supports_32_bit_f_cnt":)");
  w.Bool(mac.Supports32BitFCnt);
  w.Raw(R"(,"resets_f_cnt":)");
  w.Bool(mac.ResetsFCnt);
  if (!mac.FactoryPresetFrequencies.empty()) {
    w.Raw(R"(,"factory_preset_frequencies":[)");
    std::string_view separator;
    for (uint64_t f : mac.FactoryPresetFrequencies) {
      w.Raw(separator);
      w.Decimal(f);
      separator = ",";
    }
    w.Raw("]");
  }
  w.Raw("}");
}

void WriteSession(LineWriter& w, const V3DeviceSession& s) {
  w.Raw(R"(,"session":{"dev_addr":")");
  w.Text(s.DevAddr);
  w.Raw(R"(","keys":{"app_s_key":{"key":")");
  w.Text(s.Keys.AppSKey.Key);
  w.Raw(R"("},"f_nwk_s_int_key":{"key":")");
  w.Text(s.Keys.FNwkSIntKey.Key);
  w.Raw(R"("}},"last_f_cnt_up":)");
  w.Decimal(s.LastFCntUp);
  w.Raw(R"(,"last_n_f_cnt_down":)");
  w.Decimal(s.LastNFCntDown);
  w.Raw("}");
}

// Writes the record at the end of `out`; on an error, what it wrote stays.
errors::Error WriteRecord(std::string& out, const V3Device& d) {
  LineWriter w(out);
  WriteIDs(w, d.IDs);
  w.TextIfSet(R"(,"name":")", d.Name);
  w.TextIfSet(R"(,"description":")", d.Description);
  WriteAttributes(w, d.Attributes);
  w.TextIfSet(R"(,"dev_addr":")", d.DevAddr);
  WriteLocations(w, d.Locations);
  w.Raw(R"(,"lorawan_version":")");
  w.Text(d.MACVersion);
  w.Raw(R"(","lorawan_phy_version":")");
  w.Text(d.PHYVersion);
  w.Raw(R"(","frequency_plan_id":")");
  w.Text(d.FrequencyPlanID);
  w.Raw(R"(","supports_join":)");
  w.Bool(d.SupportsJoin);
  if (d.RootKeys) {
    w.Raw(R"(,"root_keys":{"app_key":{"key":")");
    w.Text(d.RootKeys->AppKey.Key);
    w.Raw(R"("}})");
  }
  if (!d.NetID.empty()) {
    w.Raw(R"(,"net_id":")");
    w.Raw(base64::Encode(d.NetID));
    w.Raw("\"");
  }
  WriteMACSettings(w, d.MACSettings);
  if (d.Session) WriteSession(w, *d.Session);
  w.Raw("}");
  return w.error();
}

}  // namespace

Result<std::string> MarshalV3Device(const V3Device& device) {
  std::string text;
  if (errors::Error err = WriteRecord(text, device)) return err;
  return text;
}

errors::Error AppendV3Device(std::string& out, const V3Device& device) {
  const size_t start = out.size();
  if (errors::Error err = WriteRecord(out, device)) {
    out.resize(start);
    return err;
  }
  out += '\n';
  return {};
}

errors::Error WriteV3Device(std::ostream& out, const V3Device& device) {
  std::string line;
  if (errors::Error err = AppendV3Device(line, device)) return err;
  out << line;
  out.flush();
  if (!out) return errors::New("could not write the device record");
  return {};
}

namespace {
constexpr size_t kPiece = 64 << 10;
}  // namespace

V3Writer::V3Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)) { held_.reserve(kPiece + 4096); }

errors::Error V3Writer::Write(const V3Device& device) {
  if (errors::Error err = AppendV3Device(held_, device)) return err;
  if (held_.size() >= kPiece) return Flush();
  return {};
}

errors::Error V3Writer::Flush() {
  std::string_view rest = held_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      held_.clear();
      return files::SystemError("write", name_, code);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  held_.clear();
  return {};
}

std::optional<std::string> RemoveAppKey(handler::Device& device, std::string_view save_to_attribute) {
  protocol::lorawan::Device* dev = device.GetLoRaWANDevice();
  if (!HasAppKey(dev)) return std::nullopt;
  std::string old = dev->GetAppKey().String();
  dev->AppKey = types::AppKey();
  if (!save_to_attribute.empty()) device.Attributes[std::string(save_to_attribute)] = old;
  return old;
}

}  // namespace vyn::util
