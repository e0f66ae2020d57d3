/*
 * Implements the header list and the status phrases of the HTTP exchange. Lines stay in one vector
 * in the order they were added; names are canonicalised when stored and compared without case when
 * looked up, so lookups work for any spelling. Changing a header is a removal followed by an
 * append.
 */
#include "accountlib/util/http.h"

#include <algorithm>
#include <cctype>

#include "utils/ascii/ascii.h"

namespace vyn::accountutil {
namespace {

bool IsTokenChar(unsigned char c) {
  static constexpr std::string_view kSpecial = "!#$%&'*+-.^_`|~";
  // std::isalnum is defined only for unsigned char values and EOF, which is why the parameter is
  // unsigned and the caller casts.
  return std::isalnum(c) || kSpecial.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  // The whole name is checked before any letter changes, so a name such as "my key" comes back as
  // it was, not half converted.
  for (char c : name) {
    if (!IsTokenChar(static_cast<unsigned char>(c))) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? ascii::ToUpper(c) : ascii::ToLower(c);
    // A hyphen makes the next letter upper case: "x-rate-LIMIT" becomes "X-Rate-Limit".
    upper = c == '-';
  }
  return out;
}

std::string Headers::Get(std::string_view name) const {
  for (const auto& [n, v] : lines_) {
    if (ascii::EqualIgnoringCase(n, name)) return v;
  }
  // An absent header and one with an empty value look the same here; Has tells them apart.
  return "";
}

bool Headers::Has(std::string_view name) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const auto& line) { return ascii::EqualIgnoringCase(line.first, name); });
}

void Headers::Set(std::string_view name, std::string value) {
  // Removing first drops repeated lines too, and the new line goes to the end, not to the old
  // position. The name must not be a view into a line of this list, since it is used again after
  // the removal.
  Del(name);
  Add(name, std::move(value));
}

void Headers::Add(std::string_view name, std::string value) {
  lines_.emplace_back(CanonicalHeaderKey(name), std::move(value));
}

void Headers::Del(std::string_view name) {
  std::erase_if(lines_, [&](const auto& line) { return ascii::EqualIgnoringCase(line.first, name); });
}

std::string StatusText(const Response& response) {
  // substr throws when the start lies past the end, so short texts stop here. "404 " has exactly
  // four characters and gives an empty phrase.
  if (response.status.size() < 4) return "";
  return response.status.substr(4);
}

std::string StandardStatusText(int code) {
  switch (code) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 415: return "Unsupported Media Type";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A code outside the table, such as 299, has no phrase, so callers must cope with an empty
    // text.
    default: return "";
  }
}

}  // namespace vyn::accountutil
