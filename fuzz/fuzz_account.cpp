// Feeds arbitrary text to everything of the account client that reads
// server answers or stored files: token claims, JSON answers and array
// streams, the record readers, RFC 3339 times and the OAuth error
// conversion. The hand-written searches of the error conversion are checked
// against the regular expressions they stand for (on short input), times
// that parse must print and parse back to the same instant, and every text
// the JSON writer quotes must read back as a JSON string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "accountlib/account/account.h"
#include "accountlib/claims/claims.h"
#include "accountlib/oauth/oauth.h"
#include "accountlib/util/json_reader.h"
#include "accountlib/util/json_writer.h"
#include "utils/json/quote.h"
#include "utils/time/rfc3339.h"
#include "accountlib/util/stream.h"
#include "accountlib/util/time.h"

namespace {

using namespace vyn;

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzErrorConversion(const std::string& text) {
  (void)oauth::ConvertError(errors::New(text));
  // The standard library's dot also stops at a carriage return; the
  // pattern's dot stops only at a line feed, so such texts are not compared.
  // The regular expressions are slow; they only see short texts that can
  // match at all.
  if (text.size() > 128 || text.find('\r') != std::string::npos) return;
  if (text.find("Response: {") == std::string::npos &&
      text.find("cannot fetch token: ") == std::string::npos)
    return;
  static const std::regex code_re(R"(oauth2: cannot fetch token: (\d+))");
  static const std::regex resp_re(R"(Response: (\{.*\}))");
  std::smatch m;
  const auto code = oauth::internal::FindStatusCode(text);
  Check(code.has_value() == std::regex_search(text, m, code_re));
  if (code) Check(*code == m[1].str());
  const auto resp = oauth::internal::FindResponseObject(text);
  Check(resp.has_value() == std::regex_search(text, m, resp_re));
  if (resp) Check(*resp == m[1].str());
}

void FuzzReaders(const std::string& text) {
  (void)claims::FromTokenWithoutValidation(text);
  (void)claims::FromTokenWithoutValidation("h." + text + ".s");
  // One parse, every record reader on the value.
  Result<accountutil::JSON> value = accountutil::ParseJSON(text);
  if (value.ok()) {
    account::Gateway gateway;
    (void)account::Decode(*value, gateway);
    account::GatewayResponse response;
    (void)account::Decode(*value, response);
    account::Profile profile;
    (void)account::Decode(*value, profile);
    oauth::Token token;
    (void)oauth::Decode(*value, token);
    std::map<std::string, account::FrequencyPlan> plans;
    (void)accountutil::DecodeMap(*value, plans);
  }

  account::ApplicationStream stream(text);
  if (!stream.Start()) {
    for (int i = 0; i < 64; i++) {
      Result<account::Application> app = stream.Next();
      if (!app.ok()) break;
    }
  }
}

void FuzzTimes(const std::string& text) {
  Result<time::Instant> t = accountutil::ParseRFC3339(text);
  if (!t.ok()) return;
  Result<time::Instant> again = accountutil::ParseRFC3339(time::FormatRFC3339(*t, 0));
  Check(again.ok() && *again == *t);
}

void FuzzQuote(const std::string& text) {
  const std::string quoted = json::Quote(text);
  const auto parsed = nlohmann::json::parse(quoted, nullptr, false);
  Check(parsed.is_string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzErrorConversion(text);
  FuzzReaders(text);
  FuzzTimes(text);
  FuzzQuote(text);
  return 0;
}
