#include "utils/json/field_reader.h"

#include <gtest/gtest.h>

namespace vyn::json {
namespace {

struct Read {
  std::string text;
  int8_t small = 0;
  uint64_t big = 0;
  bool flag = false;
  nlohmann::json raw;
};

errors::Error ReadAll(const nlohmann::json& j, Read& out, std::string_view record) {
  FieldReader r(j, record);
  r.String("text", out.text);
  r.Integer("small", out.small);
  r.Integer("big", out.big);
  r.Bool("flag", out.flag);
  r.Raw("raw", out.raw);
  return r.error();
}

TEST(FieldReader, ReadsPresentMembersAndLeavesTheRest) {
  Read out;
  out.text = "kept";
  ASSERT_FALSE(ReadAll(nlohmann::json::parse(R"({"text":null,"small":-128,"big":18446744073709551615,)"
                                             R"("raw":[1,{"a":2}],"other":"x"})"),
                       out, ""));
  EXPECT_EQ(out.text, "kept");
  EXPECT_EQ(out.small, -128);
  EXPECT_EQ(out.big, 18446744073709551615u);
  EXPECT_FALSE(out.flag);
  EXPECT_EQ(out.raw, nlohmann::json::parse(R"([1,{"a":2}])"));
  EXPECT_FALSE(ReadAll(nullptr, out, "Read"));
}

TEST(FieldReader, TheFirstMismatchIsWordedWithOrWithoutARecord) {
  struct Case {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json + " " + c.record);
    Read out;
    errors::Error err = ReadAll(nlohmann::json::parse(c.json), out, c.record);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.error);
  }
}

}  // namespace
}  // namespace vyn::json
