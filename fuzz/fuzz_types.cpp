// Feeds arbitrary text to the parsers of the identifier types, JSONTime, the
// identifier check and the record JSON reader. The hand-written matchers are
// checked against the regular expressions they stand for (on short input,
// which keeps those fast), the JSON reader must accept exactly the texts the
// JSON library accepts, and every record that reads must write back to text
// that reads and writes the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/validation.h"
#include "core/types/datarate.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "core/types/json_time.h"
#include "core/types/records_json.h"
#include "utils/json/reader.h"

namespace {

using namespace vyn;

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzMatchers(const std::string& text) {
  static const std::regex id("^[0-9a-z](?:[_-]?[0-9a-z]){1,35}$");
  Check(api::ValidID(text) == std::regex_match(text, id));

  static const std::regex prefix("([[:xdigit:]]{8})/([[:digit:]]+)");
  std::smatch m;
  Result<types::DevAddrPrefix> parsed = types::ParseDevAddrPrefix(text);
  if (std::regex_search(text, m, prefix)) {
    bool fits = m[2].length() < 10;
    if (parsed.ok()) {
      types::DevAddr addr = *types::ParseDevAddr(m[1].str());
      Check(parsed->DevAddr == addr.Mask(parsed->Length));
      Check(std::to_string(parsed->Length) == std::to_string(std::stoll(m[2].str())));
    } else {
      Check(!fits);
    }
  } else {
    Check(!parsed.ok() && parsed.error().Text() == "Invalid Prefix");
  }

  static const std::regex rate("SF(7|8|9|10|11|12)BW(125|250|500)");
  Result<types::DataRate> dr = types::ParseDataRate(text);
  if (std::regex_search(text, m, rate)) {
    Check(dr.ok() && dr->String() == m[0].str());
  } else {
    Check(!dr.ok());
  }
}

void FuzzTexts(const std::string& text) {
  Result<std::vector<uint8_t>> bytes = types::ParseHEX(text, text.size() / 2);
  if (bytes.ok() && !text.empty()) Check(types::HexText(*bytes).size() == text.size());
  types::DevEUI eui;
  if (!eui.UnmarshalText(text)) Check(types::ParseDevEUI(eui.String()).ok());

  types::JSONTime t;
  if (!t.UnmarshalText(text)) {
    types::JSONTime back;
    Check(!back.UnmarshalText(t.MarshalText()));
    Check(back.MarshalText() == t.MarshalText());
  }
}

template <class T>
void FuzzRecord(const std::string& text) {
  T record;
  if (types::UnmarshalJSON(text, record)) return;
  Result<std::string> written = types::MarshalJSON(record);
  Check(written.ok());
  T again;
  Check(!types::UnmarshalJSON(*written, again));
  Result<std::string> rewritten = types::MarshalJSON(again);
  Check(rewritten.ok() && *rewritten == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The regular expressions are slow on long input; short texts cover the
  // matchers' paths.
  if (size <= 48) FuzzMatchers(text);
  FuzzTexts(text);
  // The reader and the JSON library agree on the whole text; only texts
  // that are JSON go on to the records.
  json::Reader in(text, json::Syntax::kWholeText);
  in.Skip();
  in.End();
  Check(in.failed() != nlohmann::json::accept(text));
  if (!in.failed()) {
    FuzzRecord<types::UplinkMessage>(text);
    FuzzRecord<types::DownlinkEventData>(text);
    FuzzRecord<types::Activation>(text);
  }
  return 0;
}
