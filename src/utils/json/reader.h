// A pull reader of JSON text: the values of a document are read one token
// after another, straight from the text, so that records are filled as the
// text is read and no tree of the whole document is built.
//
//   json::Reader in(R"({"id":"demo","euis":["70B3D57EF0000024"]})");
//   in.BeginObject();
//   std::string_view key;
//   while (in.NextMember(key)) {
//     if (key == "id") in.ReadString(id); else in.Skip();
//   }
//   in.End();
//   if (in.failed()) return in.SyntaxError();
//
// The reader accepts exactly what the JSON library accepts (strict RFC 8259:
// UTF-8 checked, no comments, no trailing commas, numbers overflowing a
// double refused) and classifies numbers as it does (unsigned, signed or
// float). A syntax error makes the reader fail: every later call reads
// nothing, and `SyntaxError` words the error as the JSON library's parser
// does for this text, so that callers keep the library's messages without
// building its tree. Calls that read a value of one kind expect that kind at
// the position (`Peek` tells it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/errors/result.h"

namespace vyn::json {

// What the text holds: the first value of it, or all of it.
enum class Syntax {
  // The first value of the text; whatever follows it is not read, like a
  // stream decoder that reads one value. A value that is not an object, an
  // array or a string ends at a blank or one of , : [ ] { } ". Bad text is
  // worded as the network's stream decoders word it: "EOF" when there is no
  // value, "unexpected EOF" for a value cut off, "invalid character 'c'
  // looking for beginning of value" for a closing bracket, comma or colon
  // in its place, and otherwise the JSON library's message without its
  // exception id.
  kFirstValue,
  // The whole text is one value, blanks around it allowed; worded with the
  // JSON library's message as it is.
  kWholeText,
};

enum class Kind : uint8_t { kNone, kNull, kBool, kNumber, kString, kArray, kObject };

// "object", "array", "string", "bool", "number" or "null" (kNone too).
std::string_view KindName(Kind kind);
// The JSON library's name of the kind: as KindName, but "boolean".
std::string_view TypeName(Kind kind);

// A number as the JSON library keeps it: without fraction or exponent an
// unsigned or (negative) signed integer when it fits 64 bits, else a double.
struct Number {
  enum class Form : uint8_t { kUnsigned, kSigned, kFloat };
  Form form = Form::kUnsigned;
  uint64_t unsigned_value = 0;
  int64_t signed_value = 0;
  double float_value = 0;

  double AsDouble() const;
  // The JSON library's text of the number (1e39 as "1e+39", 2.50 as "2.5").
  std::string Text() const;
};

class Reader {
 public:
  explicit Reader(std::string_view text, Syntax syntax = Syntax::kFirstValue);

  // The kind of the value at the position (blanks skipped); kNone when the
  // text ends or is bad there, which fails the reader.
  Kind Peek();

  void ReadNull();
  bool ReadBool();
  // Fails the reader for a number the JSON library refuses (1e400).
  Number ReadNumber();
  // The text unescaped; `out` is replaced.
  void ReadString(std::string& out);
  // The same as a view: into the text itself when the string holds no
  // escapes, else into `scratch`.
  std::string_view ReadStringView(std::string& scratch);

  // Objects: BeginObject, then NextMember until it gives false (at the
  // closing brace, or when the reader failed); after each key exactly one
  // value is read or skipped. The key stays valid until the next call of
  // NextMember.
  void BeginObject();
  bool NextMember(std::string_view& key);
  // Arrays: BeginArray, then NextElement until false; after each true one
  // value is read or skipped.
  void BeginArray();
  bool NextElement();

  // Reads past the value at the position (checking it), nested values
  // included, without recursion.
  void Skip();
  // Skip, giving the value's text.
  std::string_view SkipValue();

  // To be called after the top-level value: checks what may follow it under
  // the syntax (the delimiter after a bare value; nothing but blanks for
  // kWholeText).
  void End();

  // Makes the reader fail, for a caller that finds the text bad itself.
  void Fail();
  bool failed() const { return failed_; }
  // Where reading stands, from the start of the text.
  size_t position() const { return pos_; }
  // The error of the text, worded as described under `Syntax` (meaningful
  // when the reader failed).
  errors::Error SyntaxError() const;

 private:
  void SkipBlanks();
  bool AtTop();
  bool ReadLiteral(std::string_view word);
  bool ScanNumber(Number* out);
  bool ScanString(std::string* into, std::string_view* view);
  bool ScanEscape(std::string* into);
  bool ReadKey(std::string_view& key);
  void Open(char bracket);
  bool NextItem(char closer);

  std::string_view text_;
  Syntax syntax_;
  size_t pos_ = 0;
  bool failed_ = false;
  bool started_ = false;
  // The kind of the top-level value, once seen.
  Kind top_ = Kind::kNone;
  // The last Peek: where and what.
  size_t peeked_at_ = static_cast<size_t>(-1);
  Kind peeked_ = Kind::kNone;
  // Whether the next NextMember/NextElement comes first in its container.
  bool first_ = false;
  std::string key_scratch_;
};

// The error of `text` under `syntax` (as `Reader::SyntaxError`).
errors::Error SyntaxErrorOf(std::string_view text, Syntax syntax);

// The end of the first value of `text` after `pos` for the kFirstValue
// syntax, by brackets and strings alone (the content is not checked), or its
// error: "EOF", "unexpected EOF", "invalid character 'c' looking for
// beginning of value".
Result<size_t> ScanValue(std::string_view text, size_t pos);

}  // namespace vyn::json
