/*
 * Runs a small nested record and one with a member of each common kind through the field table in
 * both directions. The tables beside the records drive WriteJSON and DecodeText alike, so the
 * expected texts pin the key order, the omit rules and the wording of errors. The read cases also
 * check that members without a key in the text keep what they held.
 */
#include "accountlib/util/fields.h"

#include <gtest/gtest.h>

namespace vyn::accountutil {
namespace {

struct Part {
  std::string Label;  // "label"
  int64_t Size = 0;   // "size"
};

template <class V, class R>
  requires FieldsOf<R, Part>
void VisitFields(V& visit, R& r) {
  visit("label", r.Label, Omit::kNever);
  visit("size", r.Size, Omit::kNever);
}

// One member of each kind a table holds.
struct Sample {
  std::string Text;                                      // "text", kEmpty
  bool Flag = false;                                     // "flag"
  uint64_t Count = 0;                                    // "count"
  double Ratio = 0;                                      // "ratio"
  time::Instant When;                                    // "when"
  std::optional<std::string> Note;                       // "note", kEmpty
  std::optional<std::vector<std::string>> Tags;          // "tags": null when absent
  std::shared_ptr<Part> Main;                            // "main", kEmpty
  std::vector<Part> Parts;                               // "parts"
  std::map<std::string, JSON> Extra;                     // "extra", kEmpty
};

template <class V, class R>
  requires FieldsOf<R, Sample>
void VisitFields(V& visit, R& r) {
  // The order of these calls is the order of keys in the written text, and the expected strings
  // below depend on it.
  visit("text", r.Text, Omit::kEmpty);
  visit("flag", r.Flag, Omit::kNever);
  visit("count", r.Count, Omit::kNever);
  visit("ratio", r.Ratio, Omit::kNever);
  visit("when", r.When, Omit::kNever);
  visit("note", r.Note, Omit::kEmpty);
  visit("tags", r.Tags, Omit::kNever);
  visit("main", r.Main, Omit::kEmpty);
  visit("parts", r.Parts, Omit::kNever);
  visit("extra", r.Extra, Omit::kEmpty);
}

std::string Write(const Sample& s) {
  json::Writer w;
  WriteJSON(w, s);
  return w.str();
}

TEST(FieldTable, WritesInTableOrderWithTheOmitRules) {
  Sample empty;
  // The four kEmpty members (text, note, main, extra) vanish, while kNever members appear with
  // their zero values. An optional list that is not set gives null, but a plain vector without
  // elements gives [].
  EXPECT_EQ(Write(empty),
            R"({"flag":false,"count":0,"ratio":0,"when":"0001-01-01T00:00:00Z","tags":null,"parts":[]})");
  Sample full;
  full.Text = "a&b";
  full.Flag = true;
  // The largest uint64_t: going through int64_t or double on the way out would change its digits.
  full.Count = 18446744073709551615u;
  full.Ratio = 0.25;
  full.When = time::Instant::FromUnix(time::Instant::kZeroUnixSeconds);
  // A set optional counts as present even when its text is empty, so "note":"" is written despite
  // kEmpty.
  full.Note = "";
  full.Tags = std::vector<std::string>{};
  full.Main = std::make_shared<Part>(Part{"m", 1});
  full.Parts = {Part{"p", -2}};
  // The keys go in as b, a and come out as a, b, because nlohmann::json keeps object members
  // sorted by default.
  full.Extra = {{"z", JSON::parse(R"({"b":1,"a":[true]})")}};
  EXPECT_EQ(Write(full),
            R"({"text":"a\u0026b","flag":true,"count":18446744073709551615,"ratio":0.25,)"
            R"("when":"0001-01-01T00:00:00Z","note":"","tags":[],"main":{"label":"m","size":1},)"
            R"("parts":[{"label":"p","size":-2}],"extra":{"z":{"a":[true],"b":1}}})");
}

TEST(FieldTable, ReadsWhatItWritesAndLeavesMissingMembersAlone) {
  Sample s;
  // The text below has no "note", so this value shows whether a missing key disturbs the field.
  s.Note = "kept";
  ASSERT_FALSE(DecodeText(R"({"text":"t","count":7,"when":"2017-05-11T10:32:12.5+02:00","tags":["x"],)"
                          R"("main":{"label":"m"},"parts":[{"size":3},null],"unknown":1})",
                          s));
  EXPECT_EQ(s.Text, "t");
  EXPECT_EQ(s.Count, 7u);
  // 10:32:12.5 at +02:00 is 08:32:12.5 UTC, which gives 1494491532 seconds and 500000000
  // nanoseconds.
  EXPECT_EQ(s.When, time::Instant::FromUnix(1494491532, 500000000));
  EXPECT_EQ(s.Note, "kept");
  EXPECT_EQ(s.Tags, std::vector<std::string>{"x"});
  ASSERT_TRUE(s.Main);
  EXPECT_EQ(s.Main->Label, "m");
  // The null in the list still counts as an element: a default Part is appended first and the null
  // leaves it unchanged.
  ASSERT_EQ(s.Parts.size(), 2u);
  EXPECT_EQ(s.Parts[0].Size, 3);
  EXPECT_EQ(s.Parts[1].Label, "");
}

// The second case holds two bad members, and only "flag", the earlier in the text, is reported.
// Errors inside a nested record name the inner key, as "size" under "main" shows.
TEST(FieldTable, TheFirstMismatchIsTheError) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {R"({"note":5})", R"(json: cannot unmarshal number into field "note" of type string)"},
      {R"({"flag":"yes","count":-1})", R"(json: cannot unmarshal string into field "flag" of type bool)"},
      {R"({"count":-1})", R"(json: cannot unmarshal number into field "count" of type unsigned integer)"},
      {R"({"when":"today"})", R"(parsing time "today": not RFC 3339)"},
      {R"({"parts":{}})", "json: cannot unmarshal object into value of type array"},
      {R"({"main":{"size":"big"}})", R"(json: cannot unmarshal string into field "size" of type integer)"},
      {R"([])", "json: cannot unmarshal array into value of type object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Sample s;
    Error err = DecodeText(c.text, s);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.error);
    // An optional is filled from a temporary only after a good read, so the first case, a number
    // for "note", must leave it unset.
    EXPECT_FALSE(s.Note.has_value());
  }
}

}  // namespace
}  // namespace vyn::accountutil
