/*
 * Checks the ID scan against a fixed table, very long inputs and random IDs, then the texts and
 * types of the errors built on it. The later tests run NotNilAndValid and Validate on two small
 * records: Checked, whose result a test can set, and Plain, which has no rules. Errors are
 * compared by text where the wording matters, and as values where the very same error must come
 * back as the cause.
 */
#include "api/validation.h"

#include <gtest/gtest.h>

#include <vector>

#include "utils/random/random.h"

namespace vyn::api {
namespace {

TEST(ValidID, Table) {
  struct Case {
    std::string id;
    bool want;
  };
  std::string dashed;
  // Gives 36 letters with 35 dashes between them. The 71 bytes must still pass, since the limit
  // counts letters and digits, not bytes.
  for (int i = 0; i < 36; i++) dashed += i ? "-a" : "a";
  const std::vector<Case> cases = {
      {"a", false},
      {"ab", true},
      {"a-b", true},
      {"a_b", true},
      {"a--b", false},
      {"a-_b", false},
      {"-ab", false},
      {"ab-", false},
      {"_ab", false},
      {"aB", false},
      {"Ab", false},
      {"a.b", false},
      {"a b", false},
      {"ä1", false},
      {std::string(36, 'a'), true},
      {std::string(37, 'a'), false},
      {dashed, true},
      {dashed + "-a", false},
      {"0", false},
      {"00", true},
      {"my-app_01", true},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ValidID(c.id), c.want);
  }
  EXPECT_EQ(dashed.size(), 71u);
}

// Both inputs are megabytes long but already fail at their 37th letter; the second also ends in a
// separator.
TEST(ValidID, HostileInputIsRejectedQuickly) {
  std::string long_id(10 << 20, 'a');
  EXPECT_FALSE(ValidID(long_id));
  std::string separators;
  for (int i = 0; i < (1 << 20); i++) separators += "a-";
  EXPECT_FALSE(ValidID(separators));
}

TEST(NotEmptyAndValidID, Errors) {
  errors::Error err = NotEmptyAndValidID("", "Device ID");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Device ID not valid: can not be empty");
  EXPECT_EQ(errors::GetErrType(err), "invalid argument");

  err = NotEmptyAndValidID("My-App", "AppID");
  EXPECT_EQ(err.Text(),
            "AppID not valid: has wrong format. IDs can contain lowercase letters, numbers, dashes "
            "and underscores and should have a maximum length of 36");
  ASSERT_NE(err.As<errors::ErrInvalidArgument>(), nullptr);
  EXPECT_EQ(err.As<errors::ErrInvalidArgument>()->argument, "AppID");
  EXPECT_FALSE(NotEmptyAndValidID("my-app", "AppID"));
}

TEST(NotEmptyAndValidID, AcceptsEveryGeneratedID) {
  for (int i = 0; i < 5000; i++) {
    std::string id = random::testdata::Global().ID();
    ASSERT_FALSE(NotEmptyAndValidID(id, "ID")) << id;
  }
}

// A default result holds no error, so a Checked passes until a test gives it one.
struct Checked final : Validator {
  errors::Error result;
  errors::Error Validate() const override { return result; }
};
struct Plain {};

// The null literal has a branch of its own in NotNilAndValid, because it cannot be dereferenced
// and so does not count as a Reference.
TEST(NotNilAndValid, AbsentReferences) {
  const Checked* none = nullptr;
  std::shared_ptr<Checked> shared;
  std::unique_ptr<Checked> unique;
  std::optional<Checked> optional;
  for (const errors::Error& err :
       {NotNilAndValid(none, "Metadata"), NotNilAndValid(shared, "Metadata"),
        NotNilAndValid(unique, "Metadata"), NotNilAndValid(optional, "Metadata"),
        NotNilAndValid(nullptr, "Metadata")}) {
    EXPECT_EQ(err.Text(), "Metadata not valid: can not be empty");
    EXPECT_EQ(errors::GetErrType(err), "invalid argument");
  }
}

TEST(NotNilAndValid, PresentRecords) {
  Checked good;
  EXPECT_FALSE(NotNilAndValid(&good, "Metadata"));
  EXPECT_FALSE(NotNilAndValid(good, "Metadata"));
  EXPECT_FALSE(NotNilAndValid(Plain{}, "Metadata"));
  // A vector neither tests as a bool nor dereferences, so it is taken as an inline value, and
  // without a Validate it passes even when empty.
  EXPECT_FALSE(NotNilAndValid(std::vector<int>{}, "List"));

  auto bad = std::make_shared<Checked>();
  bad->result = errors::NewErrInvalidArgument("DataRate", "can not be empty");
  errors::Error err = NotNilAndValid(bad, "Metadata");
  EXPECT_EQ(err.Text(), "Invalid Metadata: DataRate not valid: can not be empty");
  EXPECT_EQ(err.Cause(), bad->result);
  EXPECT_EQ(errors::GetErrType(err), "invalid argument");
  // The same record passed inline must keep the same cause as through the pointer.
  EXPECT_EQ(NotNilAndValid(*bad, "Metadata").Cause(), bad->result);
}

TEST(Validate, OnlyValidatorsAreChecked) {
  Checked bad;
  bad.result = errors::New("no");
  EXPECT_EQ(Validate(bad), bad.result);
  // Through the interface the template sees the abstract type, and the virtual call still reaches
  // the result set in Checked.
  const Validator& as_interface = bad;
  EXPECT_EQ(Validate(as_interface), bad.result);
  EXPECT_FALSE(Validate(Plain{}));
  EXPECT_FALSE(Validate(42));
}

}  // namespace
}  // namespace vyn::api
