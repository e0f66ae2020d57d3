/*
 * Converts data rates between their two numbers and the text form. Every decoder ends in
 * ParseDataRate, which offers each "SF" in the text to MatchAt until one is accepted, and every
 * encoder builds on String. Decoders assign the value only after a successful parse, but Unmarshal
 * clears it beforehand.
 */
#include "core/types/datarate.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vyn::types {
namespace {

struct Choice {
  std::string_view text;
  uint32_t value;
};
// In the order a regular expression tries its alternatives.
constexpr std::array<Choice, 6> kSpreadingFactors{
    {{"7", 7}, {"8", 8}, {"9", 9}, {"10", 10}, {"11", 11}, {"12", 12}}};
constexpr std::array<Choice, 3> kBandwidths{{{"125", 125}, {"250", 250}, {"500", 500}}};

// The data rate spelled at the very start of `text`, if any.
std::optional<DataRate> MatchAt(std::string_view text) {
  if (!text.starts_with("SF")) return std::nullopt;
  text.remove_prefix(2);
  for (const Choice& sf : kSpreadingFactors) {
    // No factor's text begins with another's, so at most one factor gets past this test.
    if (!text.starts_with(sf.text)) continue;
    std::string_view rest = text.substr(sf.text.size());
    if (!rest.starts_with("BW")) continue;
    rest.remove_prefix(2);
    for (const Choice& bw : kBandwidths) {
      // Only the start has to match, so "SF7BW1250" gives 7 and 125.
      if (rest.starts_with(bw.text)) return DataRate{sf.value, bw.value};
    }
  }
  return std::nullopt;
}

}  // namespace

Result<DataRate> ParseDataRate(std::string_view text) {
  // A failed candidate moves the search on by one character: in "SFSF8BW125" the try at 0 fails
  // and the one at 2 gives 8 and 125.
  for (size_t start = text.find("SF"); start != std::string_view::npos;
       start = text.find("SF", start + 1)) {
    if (std::optional<DataRate> rate = MatchAt(text.substr(start))) return *rate;
  }
  return errors::New("vyn/core: Invalid DataRate");
}

std::string DataRate::String() const {
  return "SF" + std::to_string(SpreadingFactor) + "BW" + std::to_string(Bandwidth);
}

errors::Error DataRate::UnmarshalText(std::string_view text) {
  Result<DataRate> parsed = ParseDataRate(text);
  if (!parsed.ok()) return parsed.error();
  *this = *parsed;
  return {};
}

std::vector<uint8_t> DataRate::Bytes() const {
  std::string text = String();
  return {text.begin(), text.end()};
}

size_t DataRate::MarshalTo(std::span<uint8_t> buffer) const {
  std::string text = String();
  // A short buffer is no error here; a caller notices the cut by comparing the returned length
  // with the buffer's size.
  std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
  return text.size();
}

errors::Error DataRate::UnmarshalBinary(std::span<const uint8_t> data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  return UnmarshalText(text);
}

errors::Error DataRate::Unmarshal(std::span<const uint8_t> data) {
  *this = DataRate{};
  return UnmarshalBinary(data);
}

}  // namespace vyn::types
