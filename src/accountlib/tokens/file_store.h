// The scoped-token file: one JSON object per line, compact, keys
// "parent_token", "scope", "token", "expires" in that order, lines joined by
// single line feeds and no line feed after the last one:
//
//   {"parent_token":"full","scope":"apps:demo","token":"s","expires":"2026-12-21T22:30:00.5Z"}
//
// "expires" is RFC 3339 with up to nine fraction digits in the local clock's
// zone. Expired entries are dropped when the file is read and not written
// back; a newer token for the same parent and scope replaces the older entry
// in place. The file holds tokens, so it is always written as a new file
// with mode 0600 and renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "accountlib/util/fields.h"
#include "accountlib/util/time.h"
#include "utils/errors/result.h"

namespace vyn::tokens {

struct FileToken {
  std::string Parent;  // "parent_token"
  std::string Scope;   // "scope"
  std::string Token;   // "token"
  time::Instant Expires;  // "expires"

  friend bool operator==(const FileToken&, const FileToken&) = default;
};

// The field table of an entry's line, read by `DecodeText` and written by
// `WriteJSON` (fields.h).
template <class V, class R>
  requires accountutil::FieldsOf<R, FileToken>
void VisitFields(V& visit, R& t) {
  using accountutil::Omit;
  visit("parent_token", t.Parent, Omit::kNever);
  visit("scope", t.Scope, Omit::kNever);
  visit("token", t.Token, Omit::kNever);
  visit("expires", t.Expires, Omit::kNever);
}

// The entries of the file that have not expired, in file order; none when
// the file does not exist. Blank lines are skipped; a line that does not
// decode fails the whole read with the decoding error.
Result<std::vector<FileToken>> ReadTokenFile(const std::string& filename);

// Writes the entries that have a token and have not expired.
errors::Error WriteTokenFile(const std::string& filename, const std::vector<FileToken>& tokens);

// One entry as its line (without line feed).
std::string EncodeFileToken(const FileToken& token);

}  // namespace vyn::tokens
