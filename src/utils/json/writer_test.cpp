/*
 * Pins exact output bytes from the bottom up: first the escaping of texts by `Quote` and the
 * digits chosen by `Number`, then the documents `Writer` builds from them. Expected texts are
 * compared whole, so a change in key order, comma placement, escape spelling or number form fails
 * here.
 */
#include "utils/json/writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "utils/json/number.h"
#include "utils/json/quote.h"

namespace vyn::json {
namespace {

TEST(Quote, EscapesLikeTheServerExpects) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"<&>", "\"\\u003c\\u0026\\u003e\""},
      {"tab\there", "\"tab\\there\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"bad \xff byte", "\"bad \\ufffd byte\""},
      {"\xe2\x80\xa9", "\"\\u2029\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.out) << c.in;
}

TEST(Number, ShortestForm) {
  EXPECT_EQ(*Number(0), "0");
  EXPECT_EQ(*Number(52.5), "52.5");
  EXPECT_EQ(*Number(4.123456789), "4.123456789");
  // Exponents start at 1e21 and, for small values, at 1e-7; 1e20 and 1e-6 are still written out,
  // as the width test below shows.
  EXPECT_EQ(*Number(1e21), "1e+21");
  EXPECT_EQ(*Number(1e-7), "1e-7");
  EXPECT_EQ(*Number(100000), "100000");
}

TEST(Writer, NestedOrderedOutput) {
  Writer w;
  w.BeginObject();
  w.Key("z");
  w.StringList(std::nullopt);
  w.Key("a");
  w.StringList(std::vector<std::string>{});
  w.Key("v");
  // The parsed value comes out with "a" before "b", while the writer's own keys stay as called,
  // "z" before "a".
  w.Value(nlohmann::json::parse(R"({"b":[1,2.5,true],"a":null})"));
  w.EndObject();
  EXPECT_EQ(w.Finish(), "{\"z\":null,\"a\":[],\"v\":{\"a\":null,\"b\":[1,2.5,true]}}\n");
}

TEST(Quote, BackspaceAndFormFeedInEitherSpelling) {
  EXPECT_EQ(Quote("\b\f"), R"("\u0008\u000c")");
  EXPECT_EQ(Quote("\b\f", ControlEscapes::kShort), R"("\b\f")");
  EXPECT_EQ(Quote("\xe2\x80\xa8\xe2\x80", ControlEscapes::kShort), R"("\u2028\ufffd\ufffd")");
  // An overlong form of two bytes and a surrogate of three: five bytes, five replacements.
  EXPECT_EQ(Quote("\xc0\xaf\xed\xa0\x80"), R"("\ufffd\ufffd\ufffd\ufffd\ufffd")");
}

TEST(Number, ShortestDigitsOfEachWidth) {
  struct Case {
    // Holds floats widened to double; `width` says for which type the digits must be the shortest.
    double v;
    Width width;
    std::string text;
  } cases[] = {
      {868.1f, Width::kFloat32, "868.1"},
      {868.1f, Width::kFloat64, "868.0999755859375"},
      {-110, Width::kFloat32, "-110"},
      {-0.0, Width::kFloat64, "-0"},
      {1e-6, Width::kFloat64, "0.000001"},
      {1e20, Width::kFloat64, "100000000000000000000"},
      {1.2345678901234568e20, Width::kFloat64, "123456789012345680000"},
      {1.5e-7f, Width::kFloat32, "1.5e-7"},
      {3e38f, Width::kFloat32, "3e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Compares the optional itself, so a missing result fails the case without being dereferenced.
    EXPECT_EQ(Number(c.v, c.width), c.text);
  }
  EXPECT_EQ(Number(std::nan("")), std::nullopt);
  EXPECT_EQ(Number(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(Writer, RefusesNaNAndInfinitiesButKeepsTheDocumentWellFormed) {
  Writer w;
  w.BeginArray();
  w.Float64(1.5);
  // Comes before the NaN, so the error must name -Inf although both are written as null.
  w.Float32(-std::numeric_limits<float>::infinity());
  w.Float64(std::nan(""));
  w.EndArray();
  EXPECT_EQ(w.Text(), "[1.5,null,null]");
  ASSERT_TRUE(w.error());
  EXPECT_EQ(w.error().Text(), "json: unsupported value: -Inf");
}

TEST(Writer, WritesOnAtTheEndOfAGivenText) {
  std::string text = "{\"a\":1}\n";
  {
    Writer w(text, ControlEscapes::kShort);
    w.BeginObject();
    w.StringMember("b", "\f<");
    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
    w.IntMember("n", -9223372036854775807 - 1);
    w.Key(Name("quoted_when_built"));
    w.Bool(false);
    w.EndObject();
    // The same object, not a copy: the writer works in the caller's string.
    EXPECT_EQ(&w.Text(), &text);
  }
  // No comma joins the two documents, since a new writer starts outside any container.
  EXPECT_EQ(text, "{\"a\":1}\n{\"b\":\"\\f\\u003c\",\"n\":-9223372036854775808,\"quoted_when_built\":false}");
}

TEST(Writer, MembersBytesAndNesting) {
  Writer w;
  w.BeginObject();
  w.StringMember("id", "a<b");
  // The member after it must still get exactly one comma.
  w.OptionalStringMember("skipped", "");
  w.IntMember("n", -3);
  w.Key("raw");
  w.Bytes(std::vector<uint8_t>{'h', 'i'});
  w.Key("list");
  w.BeginArray();
  w.BeginObject();
  w.EndObject();
  // Too large for int64_t, and it needs a comma because the empty object before it counts as an
  // element.
  w.Uint(18446744073709551615u);
  w.EndArray();
  w.BoolMember("ok", true);
  w.EndObject();
  EXPECT_EQ(w.Text(), R"({"id":"a\u003cb","n":-3,"raw":"aGk=","list":[{},18446744073709551615],"ok":true})");
  EXPECT_FALSE(w.error());
}

}  // namespace
}  // namespace vyn::json
