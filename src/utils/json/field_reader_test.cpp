/*
 * Checks the typed reads through a small record and through a plain map. ReadAll drives the record
 * cases: ReadRecord walks the field table, Kinds picks the read for each member type, and the
 * reader's own failure is looked at last. The map test calls Entries directly, with no record name
 * set.
 */
#include "utils/json/field_reader.h"

#include <gtest/gtest.h>

#include "utils/json/fields.h"

namespace vyn::json {
namespace {

struct Read {
  std::string text;
  int8_t small = 0;
  uint64_t big = 0;
  bool flag = false;
  nlohmann::json raw;
};

// The order here decides which error wins when several members fail: "text" comes before "small".
template <class V, class R>
  requires FieldsOf<R, Read>
void VisitFields(V& visit, R& r) {
  visit("text", r.text, Omit::kNever);
  visit("small", r.small, Omit::kNever);
  visit("big", r.big, Omit::kNever);
  visit("flag", r.flag, Omit::kNever);
  visit("raw", r.raw, Omit::kNever);
}

// The shared reads alone.
struct Kinds {
  template <class T>
  static errors::Error Read(FieldReader& r, T& v, std::string_view key) {
    // bool has to be tested before the integral branch, because `std::is_integral_v<bool>` is true
    // and would send it to Integer.
    if constexpr (std::is_same_v<T, std::string>) {
      return r.String(key, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      return r.Bool(key, v);
    } else if constexpr (std::is_integral_v<T>) {
      return r.Integer(key, v);
    } else {
      return r.Raw(key, v);
    }
  }
};

errors::Error ReadAll(std::string_view text, Read& out, std::string_view record) {
  Reader in(text);
  FieldReader r(in);
  errors::Error err = ReadRecord<Kinds>(r, out, record);
  // End comes before the check of `failed()`, so that trouble after the value counts too; a syntax
  // error then replaces any mismatch.
  in.End();
  return in.failed() ? in.SyntaxError() : err;
}

TEST(FieldReader, ReadsPresentMembersAndLeavesTheRest) {
  Read out;
  out.text = "kept";
  // The numbers sit on the edges of their types: -128 is the least int8_t and 18446744073709551615
  // the greatest uint64_t. "flag" is absent and "other" has no table entry, so it is skipped.
  ASSERT_FALSE(ReadAll(R"({"text":null,"small":-128,"big":18446744073709551615,)"
                       R"("raw":[1,{"a":2}],"other":"x"})",
                       out, ""));
  EXPECT_EQ(out.text, "kept");
  EXPECT_EQ(out.small, -128);
  EXPECT_EQ(out.big, 18446744073709551615u);
  EXPECT_FALSE(out.flag);
  EXPECT_EQ(out.raw, nlohmann::json::parse(R"([1,{"a":2}])"));
  EXPECT_FALSE(ReadAll("null", out, "Read"));
}

TEST(FieldReader, TheFirstMismatchIsWordedWithOrWithoutARecord) {
  struct Case {
    // 128 is one above the int8_t maximum. In the second case "small" fails first in the text, yet
    // "text" is reported as the earlier table entry. 1e2 is refused although its value is whole
    // and would fit.
    std::string json, record, error;
  } cases[] = {
      {R"({"small":128})", "Read", "json: cannot unmarshal number 128 into field Read.small"},
      {R"({"small":128,"text":5})", "", R"(json: cannot unmarshal number into field "text" of type string)"},
      {R"({"big":-1})", "Read", "json: cannot unmarshal number -1 into field Read.big"},
      {R"({"big":1.5})", "", R"(json: cannot unmarshal number into field "big" of type integer)"},
      {R"({"flag":"yes"})", "Read", "json: cannot unmarshal string into field Read.flag"},
      {R"({"flag":"yes"})", "", R"(json: cannot unmarshal string into field "flag" of type bool)"},
      {R"([1])", "Read", "json: cannot unmarshal array into Read"},
      {R"(true)", "", "json: cannot unmarshal bool into value of type object"},
      {R"(true)", "Read", "json: cannot unmarshal boolean into Read"},
      {R"({"small":1e2})", "Read", "json: cannot unmarshal number 100.0 into field Read.small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json + " " + c.record);
    Read out;
    errors::Error err = ReadAll(c.json, out, c.record);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.error);
  }
}

// Maps keep the error of their least key, whatever the order in the text,
// and the last occurrence of a key.
TEST(FieldReader, EntriesKeepTheErrorOfTheLeastKey) {
  // In the second case "a" fails, "b" fails, then the second "a" succeeds and clears its entry,
  // leaving the string error of "b". In the third nothing is left, so the text is empty.
  struct Case {
    std::string json, error;
  } cases[] = {
      {R"({"b":1,"a":true})", R"(json: cannot unmarshal bool into value of type integer)"},
      {R"({"a":true,"b":"x","a":2})", R"(json: cannot unmarshal string into value of type integer)"},
      {R"({"a":true,"a":2})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Reader in(c.json);
    FieldReader r(in);
    std::map<std::string, int> map;
    errors::Error err = r.Entries([&](const std::string& name) { return r.Integer("", map[name]); });
    in.End();
    ASSERT_FALSE(in.failed());
    EXPECT_EQ(err.Text(), c.error);
  }
}

}  // namespace
}  // namespace vyn::json
