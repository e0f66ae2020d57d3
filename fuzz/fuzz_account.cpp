// Feeds arbitrary text to everything of the account client that reads
// server answers or stored files: token claims, JSON answers and array
// streams, the record readers, RFC 3339 times and the OAuth error
// conversion. The hand-written searches of the error conversion are checked
// against the regular expressions they stand for (on short input), the JSON
// reader must accept exactly the texts the JSON library accepts and read
// them to the same value, times that parse must print and parse back to the
// same instant, and every text the JSON writer quotes must read back as a
// JSON string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "accountlib/account/account.h"
#include "accountlib/claims/claims.h"
#include "accountlib/oauth/oauth.h"
#include "accountlib/util/fields.h"
#include "utils/json/quote.h"
#include "utils/json/reader.h"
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
  // The reader and the JSON library agree on the first value of the text,
  // which is what lets the reader word bad text with the library's message.
  accountutil::JSON value;
  const bool read = !accountutil::DecodeText(text, value);
  Result<size_t> end = json::ScanValue(text, 0);
  const bool accepted = end.ok() && nlohmann::json::accept(std::string_view(text).substr(0, *end));
  Check(read == accepted);
  if (read) Check(value == nlohmann::json::parse(std::string_view(text).substr(0, *end)));

  if (read) {
    account::Gateway gateway;
    (void)accountutil::DecodeText(text, gateway);
    account::GatewayResponse response;
    (void)accountutil::DecodeText(text, response);
    account::Profile profile;
    (void)accountutil::DecodeText(text, profile);
    oauth::Token token;
    (void)accountutil::DecodeText(text, token);
    std::map<std::string, account::FrequencyPlan> plans;
    (void)accountutil::DecodeText(text, plans);
    std::vector<account::Application> apps;
    (void)accountutil::DecodeText(text, apps);
  }

  // A listing read as summaries hands over what the applications hold and
  // fails with the same error.
  std::vector<account::Application> listed;
  const errors::Error listed_err =
      accountutil::DecodeEach<account::Application>(text, [&](account::Application&& app) { listed.push_back(app); });
  size_t summaries = 0;
  const errors::Error summary_err =
      accountutil::DecodeEach<account::ApplicationSummary>(text, [&](account::ApplicationSummary&& app) {
        Check(summaries < listed.size());
        const account::Application& full = listed[summaries++];
        Check(app.ID == full.ID && app.Name == full.Name && app.EUIs.size == full.EUIs.size() &&
              app.AccessKeys.size == full.AccessKeys.size() && app.Collaborators.size == full.Collaborators.size());
      });
  Check(summaries == listed.size() && summary_err.Text() == listed_err.Text());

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
