/*
 * Runs the OAuth flows against the account server: it builds the consent URL, trades codes,
 * passwords, refresh tokens and access keys for tokens, and renews expired ones. All grants go
 * through `RequestToken`, which posts a form and hands a 2xx answer to `ParseTokenAnswer`. A
 * refusal becomes an error text that `ConvertError` later searches for the status and the JSON
 * body, so the wording on both sides must match. Gateway keys take another path, a GET through the
 * account request engine. Application-key tokens are also kept in the cache.
 */
#include "accountlib/oauth/oauth.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "accountlib/auth/auth.h"
#include "accountlib/util/client.h"
#include "accountlib/util/curl_transport.h"
#include "accountlib/util/engine.h"
#include "accountlib/util/fields.h"
#include "accountlib/util/round_tripper.h"
#include "accountlib/util/url.h"
#include "common/format/format.h"
#include "utils/base64/base64.h"

namespace vyn::oauth {
namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the pairs. Both parts are escaped so that a "&" or "=" inside a value is not
// taken for a separator.
std::string EncodeForm(const Form& form) {
  std::string out;
  for (const auto& [key, value] : form) {
    if (!out.empty()) out += '&';
    out += accountutil::QueryEscape(key) + "=" + accountutil::QueryEscape(value);
  }
  return out;
}

std::string Base64(const std::string& in) { return base64::Encode(in); }

// Form-encoded answers ("a=b&c=d"), which some servers give instead of JSON.
Form ParseForm(const std::string& body) {
  Form form;
  size_t pos = 0;
  while (pos < body.size()) {
    // The last pair has no "&" after it; its end is the end of the body, and `pos` then moves past
    // it and ends the loop.
    size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    auto unescape = [](const std::string& s) {
      std::string out;
      for (size_t i = 0; i < s.size(); i++) {
        // One pass over the raw text, so a plus sign that comes from "%2B" stays a plus and is not
        // turned into a blank.
        if (s[i] == '+') {
          out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
          out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
          // Skips the two hex digits; the loop's own step skips the "%".
          i += 2;
        } else {
          out += s[i];
        }
      }
      return out;
    };
    // Split at the first "=", so later ones belong to the value: "a=b=c" gives "a" and "b=c". A
    // pair without "=" becomes a key with an empty value.
    form.emplace_back(unescape(pair.substr(0, eq)), eq == std::string::npos ? "" : unescape(pair.substr(eq + 1)));
    pos = end + 1;
  }
  return form;
}

// A token answer in JSON: "expires_in" may be a number or a text.
struct TokenAnswer {
  std::string AccessToken;
  std::string TokenType;
  std::string RefreshToken;
  accountutil::JSON ExpiresIn;
};
template <class V, class R>
  requires accountutil::FieldsOf<R, TokenAnswer>
void VisitFields(V& visit, R& r) {
  using accountutil::Omit;
  visit("access_token", r.AccessToken, Omit::kNever);
  visit("token_type", r.TokenType, Omit::kNever);
  visit("refresh_token", r.RefreshToken, Omit::kNever);
  visit("expires_in", r.ExpiresIn, Omit::kNever);
}

// The error answer of the token endpoint, as far as ConvertError reads it.
struct ErrorAnswer {
  std::string Description;
  accountutil::JSON ErrorName;  // used when it is a text
};
template <class V, class R>
  requires accountutil::FieldsOf<R, ErrorAnswer>
void VisitFields(V& visit, R& r) {
  using accountutil::Omit;
  visit("error_description", r.Description, Omit::kNever);
  visit("error", r.ErrorName, Omit::kNever);
}

// The answer of the gateway-key exchange.
struct GatewayTokenAnswer {
  std::string AccessToken;
  uint64_t ExpiresIn = 0;
};
template <class V, class R>
  requires accountutil::FieldsOf<R, GatewayTokenAnswer>
void VisitFields(V& visit, R& r) {
  using accountutil::Omit;
  visit("access_token", r.AccessToken, Omit::kNever);
  visit("expires_in", r.ExpiresIn, Omit::kNever);
}

// Reads the token of a successful answer.
Result<Token> ParseTokenAnswer(const accountutil::Response& response) {
  Token token;
  int64_t expires_in = 0;
  const std::string type = response.headers.Get("Content-Type");
  // `rfind` at position 0 is a prefix test, so "text/plain; charset=utf-8" matches too. Any other
  // type, or none, is read as JSON.
  if (type.rfind("application/x-www-form-urlencoded", 0) == 0 || type.rfind("text/plain", 0) == 0) {
    for (const auto& [key, value] : ParseForm(response.body)) {
      if (key == "access_token") token.AccessToken = value;
      if (key == "token_type") token.TokenType = value;
      if (key == "refresh_token") token.RefreshToken = value;
      // `atoll` gives 0 for text that does not start with a number, which below means no expiry.
      if (key == "expires_in") expires_in = std::atoll(value.c_str());
    }
  } else {
    TokenAnswer answer;
    if (errors::Error err = accountutil::DecodeText(response.body, answer)) {
      return errors::New("oauth2: cannot parse json: " + err.Text());
    }
    token.AccessToken = answer.AccessToken;
    token.TokenType = answer.TokenType;
    token.RefreshToken = answer.RefreshToken;
    if (answer.ExpiresIn.is_number_integer()) expires_in = answer.ExpiresIn.get<int64_t>();
    if (answer.ExpiresIn.is_string()) expires_in = std::atoll(answer.ExpiresIn.get<std::string>().c_str());
  }
  // A 2xx status alone is not success; the answer must carry a token.
  if (token.AccessToken.empty()) return errors::New("oauth2: server response missing access_token");
  // The lifetime is relative, so it is turned into a point in time here: 3600 gives one hour from
  // now. With 0 the expiry stays unset.
  if (expires_in != 0) token.Expiry = accountutil::Now().Add(std::chrono::seconds(expires_in));
  return token;
}

// Hands out its stored token until that is no longer valid, then replaces it through the refresh
// grant.
class RefreshingSource : public TokenSource {
 public:
  // Copies the configuration, so the source may outlive the `Config` that made it.
  RefreshingSource(const Config* config, oauth::Token token)
      : config_(*config), token_(std::move(token)) {}

  Result<oauth::Token> Token() override {
    if (token_.Valid()) return token_;
    if (token_.RefreshToken.empty()) {
      return errors::New("oauth2: token expired and refresh token is not set");
    }
    Result<oauth::Token> fresh = config_.RequestToken(
        config_.Server() + "/users/token",
        {{"grant_type", "refresh_token"}, {"refresh_token", token_.RefreshToken}});
    if (!fresh.ok()) return fresh.error();
    if (fresh->RefreshToken.empty()) fresh->RefreshToken = token_.RefreshToken;
    // Reached only on success: after a failed refresh the old token and its refresh token remain
    // for another try.
    token_ = *fresh;
    return token_;
  }

 private:
  Config config_;
  oauth::Token token_;
};

}  // namespace

namespace internal {

// The digits after the first "oauth2: cannot fetch token: " that has any
// (the pattern "oauth2: cannot fetch token: (\d+)").
std::optional<std::string> FindStatusCode(const std::string& text) {
  static constexpr std::string_view kPrefix = "oauth2: cannot fetch token: ";
  // A prefix without digits is skipped and the search goes on, so an error wrapped in the same
  // prefix twice still yields the inner code. "oauth2: cannot fetch token: 401 Unauthorized" gives
  // "401".
  for (size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1)) {
    size_t end = at + kPrefix.size();
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) end++;
    if (end > at + kPrefix.size()) return text.substr(at + kPrefix.size(), end - at - kPrefix.size());
  }
  return std::nullopt;
}

// From the "{" right after the first "Response: " that has one, to the last
// "}" on that line (the greedy pattern "Response: ({.*})").
std::optional<std::string> FindResponseObject(const std::string& text) {
  static constexpr std::string_view kPrefix = "Response: {";
  for (size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1)) {
    // The prefix ends with the brace, so its last character is where the object starts. In
    // "Response: {}" `open` is 10 and `close` 11, which gives the two characters "{}".
    const size_t open = at + kPrefix.size() - 1;
    // Without a line feed `find` returns `npos`, the largest value, and `min` picks the end of the
    // text.
    const size_t line_end = std::min(text.find('\n', open), text.size());
    const size_t close = text.rfind('}', line_end - 1);
    // The backward search can run past the opening brace to an earlier "}"; such a hit is no
    // match.
    if (close != std::string::npos && close >= open + 1) return text.substr(open, close - open + 1);
  }
  return std::nullopt;
}

}  // namespace internal

// Works on the error's text alone. "oauth2: cannot fetch token: 401 Unauthorized", followed on the
// next line by 'Response: {"error":"invalid_grant"}', becomes code 401 with description
// "invalid_grant". Each step that finds nothing returns `err` itself, so callers can pass any
// error through.
errors::Error ConvertError(const errors::Error& err) {
  if (!err) return err;
  const std::string text = err.Text();
  std::optional<std::string> digits = internal::FindStatusCode(text);
  if (!digits) return err;
  int64_t code;
  // The text holds digits only, but too many of them overflow `stoll`, which then throws.
  try {
    code = std::stoll(*digits);
  } catch (const std::exception&) {
    return err;
  }
  std::optional<std::string> response = internal::FindResponseObject(text);
  if (!response) return err;
  // Only an object counts; null leaves the answer absent.
  std::optional<ErrorAnswer> answer;
  if (accountutil::DecodeText(*response, answer) || !answer) return err;
  std::string description = answer->Description;
  if (description.empty() && answer->ErrorName.is_string()) {
    description = answer->ErrorName.get<std::string>();
  }
  // `Error::Text` shows the description alone, so the full text is kept here rather than an empty
  // message.
  if (description.empty()) description = text;
  auto converted = std::make_shared<Error>();
  converted->Code = code;
  converted->Description = description;
  return errors::Error(converted);
}

// A null client or cache is replaced by an empty one, so the methods can use both pointers without
// checking.
Config::Config(std::string server, std::shared_ptr<Client> client, std::shared_ptr<cache::Cache> cache)
    : server_(std::move(server)),
      client_(client ? std::move(client) : std::make_shared<Client>()),
      cache_(cache ? std::move(cache) : cache::EmptyCache()) {}

Config OAuth(std::string server, std::shared_ptr<Client> client) {
  return Config(std::move(server), std::move(client), cache::EmptyCache());
}

// Sources made earlier by `TokenSource` hold their own copy and keep the previous transport.
Config& Config::WithTransport(std::shared_ptr<accountutil::Transport> transport) {
  transport_ = std::move(transport);
  return *this;
}

std::string Config::AuthCodeURL(const std::string& state, const Form& options) const {
  Form query = {{"client_id", client_->ID}, {"response_type", "code"}};
  if (!client_->RedirectURL.empty()) query.emplace_back("redirect_uri", client_->RedirectURL);
  if (!state.empty()) query.emplace_back("state", state);
  for (const auto& option : options) query.push_back(option);
  // Sorted by key for a fixed parameter order. The sort is stable, so an option that repeats a key
  // follows the built-in one and does not replace it.
  std::stable_sort(query.begin(), query.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return server_ + "/users/authorize?" + EncodeForm(query);
}

Result<Token> Config::RequestToken(const std::string& url, Form form) const {
  accountutil::Request request;
  request.method = "POST";
  request.url = url;
  // Only the error matters here: a malformed URL fails before anything is sent.
  if (Result<accountutil::Origin> o = accountutil::ParseOrigin(url); !o.ok()) return o.error();
  request.headers.Set("Content-Type", "application/x-www-form-urlencoded");
  // ID and secret are escaped one by one before joining, so the colon between them is the only
  // divider.
  request.headers.Set("Authorization",
                      "Basic " + Base64(accountutil::QueryEscape(client_->ID) + ":" +
                                        accountutil::QueryEscape(client_->Secret)));
  request.body = EncodeForm(form);
  auto transport = std::make_shared<accountutil::RoundTripper>(
      log::Get(), transport_ ? transport_ : accountutil::DefaultTransport(), client_->ExtraHeaders);
  Result<accountutil::Response> response = accountutil::Client(transport).Do(std::move(request));
  if (!response.ok()) return errors::New("oauth2: cannot fetch token: " + response.error().Text());
  if (response->status_code < 200 || response->status_code > 299) {
    // `FindStatusCode` and `FindResponseObject` search for exactly this wording; change them
    // together.
    return errors::New(format::Sprintf("oauth2: cannot fetch token: %s\nResponse: %s",
                                       response->status, response->body));
  }
  return ParseTokenAnswer(*response);
}

Result<Token> Config::Exchange(const std::string& code) const {
  Form form = {{"grant_type", "authorization_code"}, {"code", code}};
  // Sent under the same condition as in `AuthCodeURL`, since OAuth wants both requests to name the
  // same redirect address.
  if (!client_->RedirectURL.empty()) form.emplace_back("redirect_uri", client_->RedirectURL);
  Result<Token> token = RequestToken(server_ + "/users/token", std::move(form));
  if (!token.ok()) return ConvertError(token.error());
  return token;
}

Result<Token> Config::PasswordCredentialsToken(const std::string& username,
                                               const std::string& password) const {
  Result<Token> token = RequestToken(
      server_ + "/users/token",
      {{"grant_type", "password"}, {"username", username}, {"password", password}});
  if (!token.ok()) return ConvertError(token.error());
  return token;
}

std::shared_ptr<TokenSource> Config::TokenSource(const Token& token) const {
  return std::make_shared<RefreshingSource>(this, token);
}

Result<Token> Config::ExchangeAppKeyForToken(const std::string& app_id,
                                             const std::string& access_key) const {
  const std::string key = app_id + ":" + access_key;
  Result<std::optional<std::string>> cached = cache_->Get(key);
  if (!cached.ok()) return cached.error();
  if (cached->has_value()) {
    // An entry that cannot be decoded ends the call with its error; it is not treated as a miss.
    // An expired one falls through to a new request.
    Result<Token> token = DecodeToken(**cached);
    if (!token.ok()) return token.error();
    if (token->Expiry > accountutil::Now()) return token;
  }
  Result<Token> token = RequestToken(
      server_ + "/api/v2/applications/token",
      {{"grant_type", "password"}, {"username", app_id}, {"password", access_key}});
  if (!token.ok()) return ConvertError(token.error());
  // The token is already in hand, so a failed write to the cache does not fail the call; the next
  // call simply requests again.
  cache_->Set(key, EncodeToken(*token)).Ignore();
  return token;
}

Result<Token> Config::ExchangeGatewayKeyForToken(const std::string& gateway_id,
                                                 const std::string& key) const {
  // `call` keeps a bare pointer to the strategy, so this variable must live until the request is
  // done.
  auth::StrategyPtr strategy = auth::AccessKey(key);
  accountutil::Call call;
  call.logger = log::Get();
  call.server = server_;
  call.strategy = strategy.get();
  call.method = "GET";
  // Escaped so that a slash in the ID cannot add a path segment.
  call.uri = "/api/v2/gateways/" + accountutil::EscapePathSegment(gateway_id) + "/token";
  call.headers = client_->ExtraHeaders;
  call.transport = transport_;
  Result<std::string> body = accountutil::PerformRequestBody(call);
  // Returned as the engine gives it, without `ConvertError`, unlike the grants above.
  if (!body.ok()) return body.error();
  GatewayTokenAnswer answer;
  if (errors::Error err = accountutil::DecodeText(*body, answer)) return err;
  // This answer has no refresh token, so a `TokenSource` built on the result cannot renew it.
  Token token;
  token.AccessToken = answer.AccessToken;
  token.Expiry = accountutil::Now().Add(std::chrono::seconds(static_cast<int64_t>(answer.ExpiresIn)));
  return token;
}

}  // namespace vyn::oauth
