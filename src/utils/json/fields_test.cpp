#include "utils/json/fields.h"

#include <gtest/gtest.h>

namespace vyn::json {
namespace {

struct Place {
  std::string City;  // "city"
  int32_t Zip = 0;   // "zip"
  friend bool operator==(const Place&, const Place&) = default;
};

template <class V, class R>
  requires FieldsOf<R, Place>
void VisitFields(V& visit, R& r) {
  visit("city", r.City, Omit::kEmpty);
  visit("zip", r.Zip, Omit::kEmpty);
}

struct Person : Place {
  std::string Name;                     // "name"
  std::optional<Place> Home;            // "home"
  std::vector<std::string> Tags;        // "tags"
  std::vector<uint8_t> Code;            // "code", null when empty
  std::map<std::string, int32_t> Pets;  // "pets"
};

template <class V, class R>
  requires FieldsOf<R, Person>
void VisitFields(V& visit, R& r) {
  visit("name", r.Name, Omit::kNever);
  visit.Embed(static_cast<std::conditional_t<std::is_const_v<R>, const Place, Place>&>(r));
  visit("home", r.Home, Omit::kEmpty);
  visit("tags", r.Tags, Omit::kNever);
  visit("code", r.Code, Omit::kNullIfEmpty);
  visit("pets", r.Pets, Omit::kEmpty);
}

// The kinds every family shares, and lists and maps read the plain way.
struct Kinds {
  template <class T>
  static void Write(Writer& w, const T& v) {
    WriteCommon<Kinds>(w, v);
  }
  template <class T>
  static errors::Error Read(FieldReader& r, T& v, std::string_view key) {
    if constexpr (std::is_same_v<T, std::string>) {
      return r.String(key, v);
    } else if constexpr (std::is_integral_v<T>) {
      return r.Integer(key, v);
    } else if constexpr (IsOptional<T>::value) {
      if (r.Null()) return {};
      if (!v) v.emplace();
      return Read(r, *v, key);
    } else if constexpr (IsList<T>::value) {
      if (r.Null()) return {};
      if (r.Peek() != Kind::kArray) return r.Mismatch(key, "list");
      T list;
      errors::Error err = r.Elements([&] { return Read(r, list.emplace_back(), {}); });
      if (!err) v = std::move(list);
      return err;
    } else if constexpr (IsMap<T>::value) {
      if (r.Null()) return {};
      if (r.Peek() != Kind::kObject) return r.Mismatch(key, "map");
      T map;
      errors::Error err = r.Entries([&](const std::string& name) { return Read(r, map[name], {}); });
      if (!err) v = std::move(map);
      return err;
    } else {
      // Places are named in errors, people not.
      return ReadRecord<Kinds>(r, v, std::is_same_v<T, Place> ? "Place" : "");
    }
  }
};

std::string Write(const Person& p) {
  Writer w;
  WriteRecord<Kinds>(w, p);
  return w.Text();
}

errors::Error Read(std::string_view text, Person& p) {
  return DecodeText<Kinds>(text, p, Syntax::kWholeText);
}

TEST(Fields, WritesInTableOrderWithTheOmitRules) {
  Person empty;
  EXPECT_EQ(Write(empty), R"({"name":"","tags":[],"code":null})");
  Person full;
  full.Name = "Jo";
  full.City = "Delft";
  full.Zip = 2611;
  full.Home = Place{};
  full.Tags = {"a"};
  full.Code = {1, 2};
  full.Pets = {{"rex", 1}, {"ada", 2}};
  EXPECT_EQ(Write(full), R"({"name":"Jo","city":"Delft","zip":2611,"home":{},"tags":["a"],)"
                         R"("code":[1,2],"pets":{"ada":2,"rex":1}})");
}

TEST(Fields, ReadsWhatItWritesAndLeavesTheRestAlone) {
  Person p;
  p.Zip = 7;
  ASSERT_FALSE(Read(R"({"name":"Jo","city":"Delft","home":{"zip":1},"tags":["a","b"],"pets":{"x":3},)"
                    R"("unknown":[{"deep":[1,{"a":null}]}],"code":null})",
                    p));
  EXPECT_EQ(p.Name, "Jo");
  EXPECT_EQ(p.City, "Delft");
  EXPECT_EQ(p.Zip, 7);
  EXPECT_EQ(p.Home, (Place{"", 1}));
  EXPECT_EQ(p.Tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.Pets, (std::map<std::string, int32_t>{{"x", 3}}));
}

// The error is the one a read of the parsed document in table order meets
// first, whatever the order of the keys in the text.
TEST(Fields, TheErrorOfTheFirstMemberInTableOrderWins) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {R"({"tags":5,"name":7})", R"(json: cannot unmarshal number into field "name" of type string)"},
      {R"({"zip":"x","city":1})", R"(json: cannot unmarshal number into field "city" of type string)"},
      {R"({"pets":{"b":"x","a":[]}})", R"(json: cannot unmarshal array into value of type integer)"},
      {R"({"tags":["a",1,true]})", R"(json: cannot unmarshal number into value of type string)"},
      {R"({"home":[]})", "json: cannot unmarshal array into Place"},
      {R"({"home":{"zip":1.5}})", "json: cannot unmarshal number 1.5 into field Place.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Person p;
    EXPECT_EQ(Read(c.text, p).Text(), c.error);
  }
}

// A key given twice counts by its last occurrence alone, as in a parsed
// document: an error of the first is forgotten, and a nested record starts
// again from its zero value.
TEST(Fields, ARepeatedKeyIsReadAsItsLastOccurrence) {
  Person p;
  ASSERT_FALSE(Read(R"({"name":5,"home":{"city":"a"},"name":"Jo","home":{"zip":2},"pets":{"x":"y","x":1}})", p));
  EXPECT_EQ(p.Name, "Jo");
  EXPECT_EQ(p.Home, (Place{"", 2}));
  EXPECT_EQ(p.Pets.at("x"), 1);
  EXPECT_EQ(Read(R"({"name":"Jo","name":5})", p).Text(),
            R"(json: cannot unmarshal number into field "name" of type string)");
}

// Bad JSON anywhere in the text wins over a mismatch before it.
TEST(Fields, BadTextWinsOverAMismatch) {
  Person p;
  errors::Error err = Read(R"({"name":5,"tags":[1,2,}})", p);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Text().find("parse error"), std::string::npos) << err.Text();
}

}  // namespace
}  // namespace vyn::json
