#include "common/roots/subject.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace vyn::roots::internal {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

// The DER bytes of a block's Base64 body, or of its first `limit`
// characters (rounded down to whole groups).
Bytes DecodeBody(std::string_view block, size_t limit) {
  std::string_view body = block.substr(kBegin.size());
  body = body.substr(0, body.find('-'));
  std::string text;
  text.reserve(std::min(body.size(), limit));
  // Line by line: the lines of a block are all Base64 but for their ends.
  while (!body.empty() && text.size() < limit) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    text.append(line.substr(0, limit - text.size()));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  text.resize(text.size() / 4 * 4);
  Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return {};
  return out;
}

// The header of the DER element at the start of `der`: its tag, the
// header's size and the size of its contents (which may reach past `der`).
struct Header {
  uint8_t tag = 0;
  size_t size = 0;
  size_t length = 0;
};

std::optional<Header> ReadHeader(View der) {
  if (der.size() < 2) return std::nullopt;
  Header h{der[0], 2, der[1]};
  if (h.length & 0x80) {
    const size_t count = h.length & 0x7F;
    if (count == 0 || count > 4 || der.size() < 2 + count) return std::nullopt;
    h.length = 0;
    for (size_t i = 0; i < count; ++i) h.length = h.length << 8 | der[2 + i];
    h.size = 2 + count;
  }
  return h;
}

// The encoded subject name of a certificate, from the start of its DER
// (the certificate and its signed part may be cut short, the fields up to
// the subject may not); none when it is not there.
std::optional<View> SubjectOf(View der) {
  // Certificate and TBSCertificate: step into both.
  for (int level = 0; level < 2; ++level) {
    std::optional<Header> h = ReadHeader(der);
    if (!h || h->tag != 0x30) return std::nullopt;
    der = der.subspan(h->size);
  }
  // [0] version (optional), serialNumber, signature, issuer, validity, subject.
  for (int field = 0; field < 6; ++field) {
    std::optional<Header> h = ReadHeader(der);
    if (!h || der.size() - h->size < h->length) return std::nullopt;
    const size_t whole = h->size + h->length;
    if (field == 0 && h->tag != 0xA0) ++field;
    if (field == 5) return h->tag == 0x30 ? std::optional<View>(der.first(whole)) : std::nullopt;
    der = der.subspan(whole);
  }
  return std::nullopt;
}

}  // namespace

std::vector<uint8_t> SubjectOfBlock(std::string_view block) {
  // The subject lies within the first few hundred bytes; the whole body is
  // decoded only when it does not.
  Bytes prefix = DecodeBody(block, 512);
  std::optional<View> found = SubjectOf(prefix);
  if (!found) {
    prefix = DecodeBody(block, block.size());
    found = SubjectOf(prefix);
  }
  return found ? Bytes(found->begin(), found->end()) : Bytes();
}

}  // namespace vyn::roots::internal
