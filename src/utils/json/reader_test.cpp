/*
 * Holds the reader to the JSON library's judgement: one table of edge texts goes through both, and
 * the verdicts, then the values, must agree. The remaining tests fix what the table cannot show:
 * walking containers by hand, the comma rule, very deep nesting and the wording of errors. Several
 * tests read on without checking each step and ask `failed()` once, after `End()`, so they rely on
 * an error staying set.
 */
#include "utils/json/reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vyn::json {
namespace {

using namespace std::string_literals;

// Texts on the edges of the grammar, each read both ways.
const std::vector<std::string> kTexts = {
    "", " ", "null", "true", "false", "nul", "tru", "truex", "0", "-0", "01", "-", "1.", ".5", "1.5e",
    "1e+2", "1E-2", "-1.25e3", "1e400", "-1e400", "1e-400", "18446744073709551615", "18446744073709551616",
    "-9223372036854775808", "-9223372036854775809", "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"",
    "\"\\u00e9\\u20AC\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ude00\"", "\"\\uD83D\\u0041\"",
    "\"\\x\"", "\"\\u12\"", "\"\x01\"", "\"\x7f\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"",
    "\"\xf0\x9f\x98\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xff\"", "\"0123456789abcdef\xe2\x82\xac ok\"",
    "\"0123456789abcdefghij\x02\"", "\"abc", "[]", "[1,2]", "[1,]", "[,1]", "[1 2]", "[1", "[[]", "[{}]",
    "{}", "{\"a\":1}", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":}", "{a:1}", "{\"a\":{},\"b\":[]}", "{\"a\":{} \"b\":1}",
    "{\"a\":1}}", "{\"a\":1]", "[1}", "}", "]", ",", ":", "1 2", "1x", "1,", "1]", "\"a\"b", "{}x", " \t\r\n[ ] ",
    "\xef\xbb\xbftrue", "\xef\xbb\xbf[1]", "\xef\xbb\xbf 1", "\xef\xbb", " \xef\xbb\xbf" "1", "1\0x"s, "[1\0]"s,
    "{}\0garbage"s, "\0"s, "[true,false,null,\"x\",-1.5,{\"k\":[{}]}]",
};

// What the JSON library says of the text under each syntax.
bool LibraryAccepts(std::string_view text, Syntax syntax) {
  // Under this syntax only the first value counts, so the library is shown just the text up to
  // where that value ends. A text in which no value can be scanned counts as refused.
  if (syntax == Syntax::kFirstValue) {
    Result<size_t> end = ScanValue(text, 0);
    if (!end.ok()) return false;
    // The scan began at 0, so its end also serves as the length. For "1 2" an end of 1 leaves "1",
    // which the library accepts, while the whole text is refused.
    text = text.substr(0, *end);
  }
  return nlohmann::json::accept(text);
}

// The verdict is taken only after `End()`, so that what follows the value counts as well as the
// value itself.
bool ReaderAccepts(std::string_view text, Syntax syntax) {
  Reader in(text, syntax);
  in.Skip();
  in.End();
  return !in.failed();
}

TEST(Reader, AcceptsExactlyWhatTheJSONLibraryAccepts) {
  for (Syntax syntax : {Syntax::kFirstValue, Syntax::kWholeText}) {
    for (const std::string& text : kTexts) {
      // The texts hold NUL and control bytes; `PrintToString` escapes them, so a failure message
      // shows which text it was.
      SCOPED_TRACE(::testing::PrintToString(text) + (syntax == Syntax::kFirstValue ? " first" : " whole"));
      EXPECT_EQ(ReaderAccepts(text, syntax), LibraryAccepts(text, syntax));
    }
  }
}

TEST(Reader, ReadsValuesAsTheJSONLibraryParsesThem) {
  for (const std::string& text : kTexts) {
    // `parse` throws on a text the library refuses, so only accepted ones go on to the comparison
    // of values.
    if (!nlohmann::json::accept(text)) continue;
    SCOPED_TRACE(::testing::PrintToString(text));
    const nlohmann::json want = nlohmann::json::parse(text);
    Reader in(text, Syntax::kWholeText);
    switch (in.Peek()) {
      case Kind::kString: {
        std::string s;
        in.ReadString(s);
        EXPECT_EQ(s, want.get<std::string>());
        break;
      }
      case Kind::kNumber: {
        const Number n = in.ReadNumber();
        EXPECT_EQ(n.form == Number::Form::kUnsigned, want.is_number_unsigned());
        // The library's `is_number_integer()` is true for unsigned numbers too, so the signed form
        // is what remains without them.
        EXPECT_EQ(n.form == Number::Form::kSigned, want.is_number_integer() && !want.is_number_unsigned());
        EXPECT_EQ(n.form == Number::Form::kFloat, want.is_number_float());
        // The text must be the library's spelling and not that of the input: "1e+2" is a float
        // there and dumps as "100.0".
        EXPECT_EQ(n.Text(), want.dump());
        break;
      }
      case Kind::kBool: EXPECT_EQ(in.ReadBool(), want.get<bool>()); break;
      // Null and containers are only passed over here; their contents are not compared.
      default: in.Skip();
    }
    in.End();
    EXPECT_FALSE(in.failed());
  }
}

TEST(Reader, WalksContainersMemberByMember) {
  // The first key is spelled with an escape and must come out decoded, as "ab". The blanks around
  // keys, colons and the whole text must not matter.
  Reader in(R"( {"a\u0062":[{}, [], 3], "c" : {"d":null}} )");
  ASSERT_EQ(in.Peek(), Kind::kObject);
  in.BeginObject();
  std::string_view key;
  ASSERT_TRUE(in.NextMember(key));
  EXPECT_EQ(key, "ab");
  ASSERT_EQ(in.Peek(), Kind::kArray);
  in.BeginArray();
  std::vector<Kind> kinds;
  while (in.NextElement()) {
    kinds.push_back(in.Peek());
    // `Peek()` only tells the kind, so the element still has to be consumed before `NextElement()`
    // can go on.
    in.Skip();
  }
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kObject, Kind::kArray, Kind::kNumber}));
  // The loop ended by consuming the inner "]", so the next call already continues in the outer
  // object.
  ASSERT_TRUE(in.NextMember(key));
  EXPECT_EQ(key, "c");
  // The skipped value comes back as its source text, without the blank before it.
  EXPECT_EQ(in.SkipValue(), R"({"d":null})");
  // False means either the end of the object or an error; the check of `failed()` below tells
  // which.
  EXPECT_FALSE(in.NextMember(key));
  in.End();
  EXPECT_FALSE(in.failed());
}

// An empty container read inside another must not let the outer one take
// its next member without a comma.
TEST(Reader, AnEmptyInnerContainerLeavesTheCommaRule) {
  Reader in(R"({"a":{} "b":1})");
  in.BeginObject();
  std::string_view key;
  ASSERT_TRUE(in.NextMember(key));
  in.BeginObject();
  EXPECT_FALSE(in.NextMember(key));
  // The first false closed the inner object. This one is the error: the outer object already holds
  // "a", so "b" needs a comma before it.
  EXPECT_FALSE(in.NextMember(key));
  EXPECT_TRUE(in.failed());
}

TEST(Reader, SkipsDeepNestingWithoutRecursion) {
  // A call per level would need 200000 nested stack frames for this text.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_TRUE(ReaderAccepts(deep, Syntax::kWholeText));
  // With one bracket removed, 199999 closings face 200000 openings, so the depth must be counted
  // exactly to the end.
  EXPECT_FALSE(ReaderAccepts(deep.substr(0, deep.size() - 1), Syntax::kWholeText));
}

TEST(Reader, SyntaxErrorsAreWordedPerSyntax) {
  // With the first-value syntax, blank input is "EOF" but input that breaks off is "unexpected
  // EOF". "[1,x" belongs to the second kind, since its bracket never closes, whatever the x is.
  // Columns count from 1: in "{} x" the x is at column 4.
  struct Case {
    std::string text;
    Syntax syntax;
    std::string error;
  } cases[] = {
      {"", Syntax::kFirstValue, "EOF"},
      {"  \n", Syntax::kFirstValue, "EOF"},
      {"{\"a\":", Syntax::kFirstValue, "unexpected EOF"},
      {"[1,x", Syntax::kFirstValue, "unexpected EOF"},
      {"]", Syntax::kFirstValue, "invalid character ']' looking for beginning of value"},
      {",1", Syntax::kFirstValue, "invalid character ',' looking for beginning of value"},
      {"nope", Syntax::kFirstValue,
       "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"},
      {"[1e400]", Syntax::kFirstValue, "number overflow parsing '1e400'"},
      {"", Syntax::kWholeText,
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"{} x", Syntax::kWholeText,
       "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing value - "
       "invalid literal; last read: '{} x'; expected end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader in(c.text, c.syntax);
    in.Skip();
    in.End();
    ASSERT_TRUE(in.failed());
    EXPECT_EQ(in.SyntaxError().Text(), c.error);
  }
  // Compares the errors themselves and not just their texts, so an empty input must equal the
  // shared end-of-stream error.
  EXPECT_EQ(SyntaxErrorOf("", Syntax::kFirstValue), errors::EndOfStream());
}

}  // namespace
}  // namespace vyn::json
