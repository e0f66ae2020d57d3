#include "utils/json/reader.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <nlohmann/json.hpp>

namespace vyn::json {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a bare value (a number or literal) at the top ends for kFirstValue.
bool EndsBareValue(char c) {
  return IsBlank(c) || c == ',' || c == ']' || c == '}' || c == '{' || c == '[' || c == '"' || c == ':';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The JSON library prefixes its messages with its own exception id.
std::string WithoutExceptionID(const char* what) {
  std::string m = what;
  if (!m.empty() && m[0] == '[') {
    const size_t end = m.find("] ");
    if (end != std::string::npos) m.erase(0, end + 2);
  }
  return m;
}

// The bytes after a lead byte that well-formed UTF-8 allows: the ranges of
// the second byte, and how many bytes follow in all (0: not a lead byte).
struct Sequence {
  uint8_t low = 0x80, high = 0xBF;
  int continuation = 0;
};

Sequence SequenceOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 1};
  if (lead == 0xE0) return {0xA0, 0xBF, 2};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return {0x80, 0xBF, 2};
  if (lead == 0xED) return {0x80, 0x9F, 2};
  if (lead == 0xF0) return {0x90, 0xBF, 3};
  if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 3};
  if (lead == 0xF4) return {0x80, 0x8F, 3};
  return {};
}

// How many bytes at `p` (of `n`) need no attention inside a string: ASCII
// other than the quote, the backslash and the control characters. Eight
// bytes at a time.
size_t PlainBytes(const char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    const uint64_t quote = x ^ (kOnes * '"');
    const uint64_t backslash = x ^ (kOnes * '\\');
    // A byte is flagged when it is zero after the XOR, below 0x20, or has
    // its high bit set.
    const uint64_t special = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                             ((x - kOnes * 0x20) & ~x) | x;
    if (special & kHighs) {
      return i + static_cast<size_t>(__builtin_ctzll(special & kHighs) / 8);
    }
  }
  for (; i < n; i++) {
    const auto c = static_cast<uint8_t>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return i;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// strtod in the C locale, as the JSON library reads floats whatever the
// program's locale.
double ParseDouble(std::string_view token) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char small[64];
  std::string large;
  const char* text = small;
  if (token.size() < sizeof small) {
    token.copy(small, token.size());
    small[token.size()] = '\0';
  } else {
    large.assign(token);
    text = large.c_str();
  }
  return strtod_l(text, nullptr, c_locale);
}

}  // namespace

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kObject: return "object";
    case Kind::kArray: return "array";
    case Kind::kString: return "string";
    case Kind::kBool: return "bool";
    case Kind::kNumber: return "number";
    default: return "null";
  }
}

std::string_view TypeName(Kind kind) { return kind == Kind::kBool ? "boolean" : KindName(kind); }

double Number::AsDouble() const {
  switch (form) {
    case Form::kUnsigned: return static_cast<double>(unsigned_value);
    case Form::kSigned: return static_cast<double>(signed_value);
    default: return float_value;
  }
}

std::string Number::Text() const {
  switch (form) {
    case Form::kUnsigned: return nlohmann::json(unsigned_value).dump();
    case Form::kSigned: return nlohmann::json(signed_value).dump();
    default: return nlohmann::json(float_value).dump();
  }
}

Reader::Reader(std::string_view text, Syntax syntax) : text_(text), syntax_(syntax) {}

void Reader::Fail() { failed_ = true; }

void Reader::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) pos_++;
}

// The first look at the text: a byte order mark at its very start is
// skipped, as the JSON library skips it. For kFirstValue the mark joins the
// bare value that follows it, so only a number or literal may follow, with
// nothing between.
bool Reader::AtTop() {
  started_ = true;
  if (text_.substr(0, 3) == kByteOrderMark) {
    pos_ = 3;
    if (syntax_ == Syntax::kFirstValue && (pos_ >= text_.size() || EndsBareValue(text_[pos_]))) {
      Fail();
      return false;
    }
  }
  SkipBlanks();
  return true;
}

Kind Reader::Peek() {
  if (failed_) return Kind::kNone;
  if (pos_ == peeked_at_) return peeked_;
  if (started_) {
    SkipBlanks();
  } else if (!AtTop()) {
    return Kind::kNone;
  }
  // The JSON library takes a NUL where a token starts as the end of the
  // text.
  if (pos_ >= text_.size() || text_[pos_] == '\0') {
    Fail();
    return Kind::kNone;
  }
  Kind kind = Kind::kNone;
  switch (const char c = text_[pos_]) {
    case '{': kind = Kind::kObject; break;
    case '[': kind = Kind::kArray; break;
    case '"': kind = Kind::kString; break;
    case 't':
    case 'f': kind = Kind::kBool; break;
    case 'n': kind = Kind::kNull; break;
    default:
      if (c == '-' || IsDigit(c)) {
        kind = Kind::kNumber;
      } else {
        Fail();
      }
  }
  if (top_ == Kind::kNone) top_ = kind;
  if (!failed_) {
    peeked_at_ = pos_;
    peeked_ = kind;
  }
  return kind;
}

bool Reader::ReadLiteral(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) {
    Fail();
    return false;
  }
  pos_ += word.size();
  return true;
}

void Reader::ReadNull() {
  if (!failed_) ReadLiteral("null");
}

bool Reader::ReadBool() {
  if (failed_ || pos_ >= text_.size()) return false;
  if (text_[pos_] == 't') return ReadLiteral("true");
  ReadLiteral("false");
  return false;
}

bool Reader::ScanNumber(Number* out) {
  const size_t start = pos_;
  const size_t size = text_.size();
  const bool negative = pos_ < size && text_[pos_] == '-';
  if (negative) pos_++;
  if (pos_ >= size || !IsDigit(text_[pos_])) {
    Fail();
    return false;
  }
  const size_t digits = pos_;
  if (text_[pos_] == '0') {
    pos_++;
  } else {
    while (pos_ < size && IsDigit(text_[pos_])) pos_++;
  }
  const size_t digits_end = pos_;
  bool is_float = false;
  if (pos_ < size && text_[pos_] == '.') {
    pos_++;
    if (pos_ >= size || !IsDigit(text_[pos_])) {
      Fail();
      return false;
    }
    while (pos_ < size && IsDigit(text_[pos_])) pos_++;
    is_float = true;
  }
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    pos_++;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) pos_++;
    if (pos_ >= size || !IsDigit(text_[pos_])) {
      Fail();
      return false;
    }
    while (pos_ < size && IsDigit(text_[pos_])) pos_++;
    is_float = true;
  }
  Number n;
  if (!is_float) {
    // An integer keeps its integer form when it fits 64 bits.
    uint64_t magnitude = 0;
    bool fits = true;
    for (size_t i = digits; i < digits_end; i++) {
      const auto d = static_cast<uint64_t>(text_[i] - '0');
      if (magnitude > (UINT64_MAX - d) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + d;
    }
    if (fits && !negative) {
      n.form = Number::Form::kUnsigned;
      n.unsigned_value = magnitude;
      if (out) *out = n;
      return true;
    }
    if (fits && magnitude <= uint64_t(1) << 63) {
      n.form = Number::Form::kSigned;
      n.signed_value = magnitude == uint64_t(1) << 63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
      if (out) *out = n;
      return true;
    }
  }
  n.form = Number::Form::kFloat;
  n.float_value = ParseDouble(text_.substr(start, pos_ - start));
  // The JSON library refuses numbers beyond a double.
  if (!std::isfinite(n.float_value)) {
    Fail();
    return false;
  }
  if (out) *out = n;
  return true;
}

Number Reader::ReadNumber() {
  Number n;
  if (!failed_) ScanNumber(&n);
  return n;
}

// The string at the position. `into` (may be null: the string is only
// checked) gets the unescaped text; with `view`, `into` is only filled when
// the string holds escapes, and `view` shows the text either way.
bool Reader::ScanString(std::string* into, std::string_view* view) {
  const size_t size = text_.size();
  pos_++;  // the opening quote
  const size_t start = pos_;
  // Most strings hold nothing that needs attention up to their quote.
  pos_ += PlainBytes(text_.data() + pos_, size - pos_);
  if (pos_ < size && text_[pos_] == '"') {
    if (view != nullptr) {
      *view = text_.substr(start, pos_ - start);
    } else if (into != nullptr) {
      into->assign(text_.data() + start, pos_ - start);
    }
    pos_++;
    return true;
  }
  size_t segment = start;
  bool buffered = false;  // `into` holds the text up to `segment`
  for (;;) {
    if (pos_ >= size) {
      Fail();
      return false;
    }
    const auto c = static_cast<uint8_t>(text_[pos_]);
    if (c == '"') {
      if (buffered) {
        into->append(text_.data() + segment, pos_ - segment);
        if (view != nullptr) *view = *into;
      } else if (view != nullptr) {
        *view = text_.substr(start, pos_ - start);
      } else if (into != nullptr) {
        into->assign(text_.data() + start, pos_ - start);
      }
      pos_++;
      return true;
    }
    if (c == '\\') {
      if (into != nullptr) {
        if (!buffered) {
          into->assign(text_.data() + start, pos_ - start);
          buffered = true;
        } else {
          into->append(text_.data() + segment, pos_ - segment);
        }
      }
      if (!ScanEscape(into)) {
        Fail();
        return false;
      }
      segment = pos_;
      continue;
    }
    if (c < 0x20) {
      Fail();
      return false;
    }
    if (c < 0x80) {
      pos_++;
      pos_ += PlainBytes(text_.data() + pos_, size - pos_);
      continue;
    }
    const Sequence seq = SequenceOf(c);
    const auto follow = static_cast<size_t>(seq.continuation);
    bool ok = follow > 0 && pos_ + follow < size;
    for (size_t i = 1; ok && i <= follow; i++) {
      const auto b = static_cast<uint8_t>(text_[pos_ + i]);
      ok = i == 1 ? b >= seq.low && b <= seq.high : b >= 0x80 && b <= 0xBF;
    }
    if (!ok) {
      Fail();
      return false;
    }
    pos_ += follow + 1;
  }
}

// The escape at the position (a backslash and what follows), its character
// appended to `into` when given.
bool Reader::ScanEscape(std::string* into) {
  const size_t size = text_.size();
  if (pos_ + 1 >= size) return false;
  const char e = text_[pos_ + 1];
  pos_ += 2;
  char plain = 0;
  switch (e) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return false;
  }
  if (e != 'u') {
    if (into != nullptr) *into += plain;
    return true;
  }
  auto hex4 = [&](uint32_t& value) {
    if (pos_ + 4 > size) return false;
    value = 0;
    for (size_t i = 0; i < 4; i++) {
      const int h = HexValue(text_[pos_ + i]);
      if (h < 0) return false;
      value = value * 16 + static_cast<uint32_t>(h);
    }
    pos_ += 4;
    return true;
  };
  uint32_t cp = 0;
  if (!hex4(cp)) return false;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A high surrogate takes a low one right after it.
    uint32_t low = 0;
    if (text_.substr(pos_, 2) != "\\u") return false;
    pos_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return false;
  }
  if (into != nullptr) AppendUTF8(*into, cp);
  return true;
}

void Reader::ReadString(std::string& out) {
  if (failed_) return;
  ScanString(&out, nullptr);
}

std::string_view Reader::ReadStringView(std::string& scratch) {
  std::string_view view;
  if (!failed_) ScanString(&scratch, &view);
  return view;
}

bool Reader::ReadKey(std::string_view& key) {
  SkipBlanks();
  if (pos_ >= text_.size() || text_[pos_] != '"' || !ScanString(&key_scratch_, &key)) {
    Fail();
    return false;
  }
  SkipBlanks();
  if (pos_ >= text_.size() || text_[pos_] != ':') {
    Fail();
    return false;
  }
  pos_++;
  return true;
}

void Reader::Open(char bracket) {
  if (failed_) return;
  if (pos_ >= text_.size() || text_[pos_] != bracket) return Fail();
  pos_++;
  first_ = true;
}

// Past the comma before the next item of a container, or past its closing
// bracket (false).
bool Reader::NextItem(char closer) {
  if (failed_) return false;
  SkipBlanks();
  if (pos_ >= text_.size()) {
    Fail();
    return false;
  }
  const char c = text_[pos_];
  const bool first = first_;
  first_ = false;
  if (c == closer) {
    pos_++;
    return false;
  }
  if (first) return true;
  if (c != ',') {
    Fail();
    return false;
  }
  pos_++;
  return true;
}

void Reader::BeginObject() { Open('{'); }

bool Reader::NextMember(std::string_view& key) { return NextItem('}') && ReadKey(key); }

void Reader::BeginArray() { Open('['); }

bool Reader::NextElement() { return NextItem(']'); }

void Reader::Skip() {
  // The containers open around the value being skipped: '{' or '['.
  std::string open;
  std::string_view key;
  for (;;) {
    switch (Peek()) {
      case Kind::kNone: return;
      case Kind::kObject:
        pos_++;
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '}') {
          pos_++;
          break;
        }
        open += '{';
        if (!ReadKey(key)) return;
        continue;
      case Kind::kArray:
        pos_++;
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == ']') {
          pos_++;
          break;
        }
        open += '[';
        continue;
      case Kind::kString:
        if (!ScanString(nullptr, nullptr)) return;
        break;
      case Kind::kNumber:
        if (!ScanNumber(nullptr)) return;
        break;
      case Kind::kBool:
        ReadBool();
        if (failed_) return;
        break;
      case Kind::kNull:
        if (!ReadLiteral("null")) return;
        break;
    }
    // After a value: the next one in its container, or the container's end.
    for (;;) {
      if (open.empty()) return;
      SkipBlanks();
      if (pos_ >= text_.size()) return Fail();
      const char c = text_[pos_];
      if (c == ',') {
        pos_++;
        if (open.back() == '{' && !ReadKey(key)) return;
        break;
      }
      if (c != (open.back() == '{' ? '}' : ']')) return Fail();
      pos_++;
      open.pop_back();
    }
  }
}

std::string_view Reader::SkipValue() {
  if (Peek() == Kind::kNone) return {};
  const size_t start = pos_;
  Skip();
  return text_.substr(start, pos_ - start);
}

void Reader::End() {
  if (failed_) return;
  // The JSON library stops at a NUL where a token would start.
  if (syntax_ == Syntax::kWholeText) {
    SkipBlanks();
    if (pos_ != text_.size() && text_[pos_] != '\0') Fail();
    return;
  }
  // A bare value runs up to a delimiter: "1x" is one bad value, not 1; the
  // JSON library ends it at a NUL, and what follows up to the delimiter
  // still belongs to it.
  const bool bare = top_ == Kind::kNumber || top_ == Kind::kBool || top_ == Kind::kNull;
  if (!bare || pos_ >= text_.size() || EndsBareValue(text_[pos_])) return;
  if (text_[pos_] != '\0') return Fail();
  while (pos_ < text_.size() && !EndsBareValue(text_[pos_])) pos_++;
}

errors::Error Reader::SyntaxError() const { return SyntaxErrorOf(text_, syntax_); }

errors::Error SyntaxErrorOf(std::string_view text, Syntax syntax) {
  std::string_view value = text;
  if (syntax == Syntax::kFirstValue) {
    Result<size_t> end = ScanValue(text, 0);
    if (!end.ok()) return end.error();
    value = text.substr(0, *end);
  }
  try {
    const nlohmann::json parsed = nlohmann::json::parse(value);
    (void)parsed;
  } catch (const std::exception& e) {
    return errors::New(syntax == Syntax::kFirstValue ? WithoutExceptionID(e.what()) : std::string(e.what()));
  }
  return errors::New("json: the text is not valid JSON");
}

Result<size_t> ScanValue(std::string_view s, size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) pos++;
  if (pos >= s.size()) return errors::EndOfStream();
  const errors::Error cut = errors::New("unexpected EOF");
  auto invalid = [](char c) {
    return errors::New(std::string("invalid character '") + c + "' looking for beginning of value");
  };
  int depth = 0;
  size_t i = pos;
  do {
    if (i >= s.size()) return cut;
    const char c = s[i];
    if (c == '"') {
      for (i++;; i++) {
        if (i >= s.size()) return cut;
        if (s[i] == '\\') {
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
      if (depth == 0) return invalid(c);
      depth--;
      i++;
    } else if (depth == 0) {
      while (i < s.size() && !EndsBareValue(s[i])) i++;
      if (i == pos) return invalid(c);
    } else {
      i++;
    }
  } while (depth > 0);
  return i;
}

}  // namespace vyn::json
