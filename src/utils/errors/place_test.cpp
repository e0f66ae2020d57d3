/*
 * Checks that an error wrapped with WrapHere remembers the function, file and line of the call,
 * and that PlaceOf finds this through later wraps. The last two tests feed the name and path
 * helpers fixed strings, so they do not depend on the compiler or the build directory.
 */
#include "utils/errors/place.h"

#include <gtest/gtest.h>

namespace vyn::errors {
namespace {

// The first test computes the line of the WrapHere call as four above its own first statement.
// Adding or removing a line between the two breaks it.
struct Lookup {
  Error Find() { return WrapHere(NewErrNotFound("Device"), "Could not get device"); }
};

TEST(Place, WrapHereRecordsTheCallersPlace) {
  const unsigned line = __LINE__ - 4;
  Error err = Lookup().Find();
  EXPECT_EQ(err.Text(), "Could not get device: Device not found");
  EXPECT_EQ(GetErrType(err), "not found");
  std::optional<Place> place = PlaceOf(err);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->function, "vyn::errors::{anonymous}::Lookup::Find");
  EXPECT_EQ(place->file, "src/utils/errors/place_test.cpp");
  EXPECT_EQ(place->line, line);
  EXPECT_EQ(place->String(),
            "vyn::errors::{anonymous}::Lookup::Find: src/utils/errors/place_test.cpp:" + std::to_string(line));
}

TEST(Place, TheNearestPlaceOnTheChainCounts) {
  Error inner = WrapHere(New("refused"), "inner");
  Error outer = Wrap(inner, "outer");
  ASSERT_TRUE(PlaceOf(outer));
  // Wrap records no place, so the search moves on from `outer` to its cause and finds the one in
  // `inner`.
  EXPECT_EQ(PlaceOf(outer)->line, PlaceOf(inner)->line);
  EXPECT_EQ(outer.Text(), "outer: inner: refused");
}

TEST(Place, ErrorsWithoutAPlaceHaveNone) {
  EXPECT_FALSE(WrapHere(Error(), "nothing"));
  EXPECT_FALSE(PlaceOf(Error()));
  EXPECT_FALSE(PlaceOf(Wrap(New("x"), "y")));
}

TEST(Place, FunctionNamesLoseReturnTypeAndParameters) {
  struct Case {
    const char* signature;
    const char* name;
  };
  // In "void ns::f(std::map<int, int>) const" the blank before "ns" sets the start and the first
  // "(" ends the name, so later blanks do not matter. Blanks inside angle brackets are skipped,
  // and without a "(" the name runs to the end.
  for (const Case& c : std::initializer_list<Case>{
           {"vyn::Result<std::vector<vyn::handler::Device> > vyn::handlerclient::ManagerClient::"
            "GetDevicesForApplication(const std::string&, int, int)",
            "vyn::handlerclient::ManagerClient::GetDevicesForApplication"},
           {"int main()", "main"},
           {"void ns::f(std::map<int, int>) const", "ns::f"},
           {"ns::g", "ns::g"},
       }) {
    EXPECT_EQ(internal::QualifiedName(c.signature), c.name) << c.signature;
  }
}

TEST(Place, FilesArePathsFromTheSourceFolder) {
  // The last "src/" folder wins, so a checkout below another src folder gives the same path.
  EXPECT_EQ(internal::TreePath("/home/me/src/vynctl/src/api/x.cpp"), "src/api/x.cpp");
  EXPECT_EQ(internal::TreePath("../../src/api/x.cpp"), "src/api/x.cpp");
  EXPECT_EQ(internal::TreePath("src/api/x.cpp"), "src/api/x.cpp");
  // "src/" must begin a path component; in "mysrc/" it follows a "y", so the path stays whole.
  EXPECT_EQ(internal::TreePath("/tmp/mysrc/x.cpp"), "/tmp/mysrc/x.cpp");
}

}  // namespace
}  // namespace vyn::errors
