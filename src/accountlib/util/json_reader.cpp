/*
 * Parses JSON answers and moves their values into typed fields. ParseJSON first lets ScanJSONValue
 * find where the first value ends, then hands just that piece to the JSON library and turns its
 * exceptions into errors. The FieldReader methods look a key up with Find, check the kind and
 * assign, or record an error through Mismatch or Set; the Decode overloads do the same for single
 * values without a key.
 */
#include "accountlib/util/json_reader.h"

#include "common/format/format.h"

namespace vyn::accountutil {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The JSON library prefixes its messages with its own exception id.
std::string CleanMessage(const char* what) {
  std::string m = what;
  // Cuts up to and including the first "] ", so "[id] text" becomes "text"; a message without that
  // pattern stays whole.
  if (!m.empty() && m[0] == '[') {
    const size_t end = m.find("] ");
    if (end != std::string::npos) m.erase(0, end + 2);
  }
  return m;
}

}  // namespace

// Counts depth rather than matching bracket kinds, so "[}" ends at 2 and it is left to the parser
// to refuse it. For {"a":"}"} x the brace inside the string is skipped, the last one brings depth
// back to 0, and the result is 9.
Result<size_t> ScanJSONValue(std::string_view s, size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) pos++;
  if (pos >= s.size()) return errors::EndOfStream();
  const Error cut = errors::New("unexpected EOF");
  int depth = 0;
  size_t i = pos;
  do {
    if (i >= s.size()) return cut;
    const char c = s[i];
    if (c == '"') {
      for (i++;; i++) {
        if (i >= s.size()) return cut;
        if (s[i] == '\\') {
          // Steps over the escaped character so that \" does not end the string. After a trailing
          // backslash i can pass the end, which is why the bound test uses >=.
          i++;
        } else if (s[i] == '"') {
          break;
        }
      }
      i++;
    } else if (c == '{' || c == '[') {
      depth++;
      i++;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return errors::New(format::Sprintf("invalid character '%c' looking for beginning of value", c));
      depth--;
      i++;
    } else if (depth == 0) {
      // A bare number or literal runs up to the next delimiter.
      while (i < s.size() && !IsBlank(s[i]) && s[i] != ',' && s[i] != ']' && s[i] != '}' &&
             s[i] != '{' && s[i] != '[' && s[i] != '"' && s[i] != ':')
        i++;
      // Nothing was consumed, so the value starts with a delimiter such as a comma; without this
      // test an empty value would be returned as found.
      if (i == pos) return errors::New(format::Sprintf("invalid character '%c' looking for beginning of value", c));
    } else {
      i++;
    }
  } while (depth > 0);
  return i;
}

Result<JSON> ParseJSON(std::string_view text) {
  Result<size_t> end = ScanJSONValue(text, 0);
  if (!end.ok()) return end.error();
  try {
    // The library's parse rejects trailing text, so it gets only the scanned part.
    return JSON::parse(text.substr(0, *end));
  } catch (const std::exception& e) {
    return errors::New(CleanMessage(e.what()));
  }
}

void FieldReader::Int(const char* key, int64_t& out) {
  const JSON* v = Find(key);
  if (!v) return;
  // The library stores parsed non-negative integers as unsigned, and those above INT64_MAX would
  // turn negative on conversion: 9223372036854775808 is reported as a mismatch instead.
  if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX)) {
    out = v->get<int64_t>();
    return;
  }
  Mismatch(key, *v, "integer");
}

void FieldReader::Uint(const char* key, uint64_t& out) {
  const JSON* v = Find(key);
  if (!v) return;
  // A parsed 7 is held as unsigned and passes; -1 and 7.5 are not and are refused.
  if (v->is_number_unsigned()) {
    out = v->get<uint64_t>();
    return;
  }
  Mismatch(key, *v, "unsigned integer");
}

void FieldReader::Double(const char* key, double& out) {
  const JSON* v = Find(key);
  if (!v) return;
  if (!v->is_number()) {
    Mismatch(key, *v, "number");
    return;
  }
  out = v->get<double>();
}

void FieldReader::Time(const char* key, time::Instant& out) {
  const JSON* v = Find(key);
  if (!v) return;
  if (!v->is_string()) {
    Mismatch(key, *v, "time");
    return;
  }
  const std::string& text = v->get_ref<const std::string&>();
  if (text.empty()) {
    out = time::Instant::Zero();
    return;
  }
  Result<time::Instant> t = ParseRFC3339(text);
  // The parse result goes through Set first, and *t is read only when Set returns true, so a bad
  // time leaves the field unchanged.
  if (Set(t.ok() ? Error() : t.error())) out = *t;
}

void FieldReader::StringList(const char* key, std::vector<std::string>& out) {
  if (const JSON* v = Find(key)) Set(DecodeList(*v, out));
}

void FieldReader::OptionalStringList(const char* key,
                                     std::optional<std::vector<std::string>>& out) {
  const JSON* v = Find(key);
  if (!v) return;
  std::vector<std::string> list;
  // Decoding into a separate list keeps the field as it was when an element fails; [] gives a
  // present but empty list.
  if (Set(DecodeList(*v, list))) out = std::move(list);
}

Error Decode(const JSON& j, std::string& out) {
  if (j.is_null()) return Error();
  if (!j.is_string()) return json::TypeError(j, "", "string");
  out = j.get<std::string>();
  return Error();
}

Error Decode(const JSON& j, int64_t& out) {
  if (j.is_null()) return Error();
  if (!j.is_number_integer()) return json::TypeError(j, "", "integer");
  out = j.get<int64_t>();
  return Error();
}

Error Decode(const JSON& j, JSON& out) {
  // Unlike the string and integer forms, this copies a null as well, replacing what was held.
  out = j;
  return Error();
}

}  // namespace vyn::accountutil
