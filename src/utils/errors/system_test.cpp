#include "utils/errors/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vyn::errors {
namespace {

TEST(SystemError, KeepsTheErrnoValueAndWordsTheReasonOnce) {
  Error err = NewSystemError(ENOENT, "open /nowhere/app");
  EXPECT_EQ(err.Text(), "open /nowhere/app: " + std::string(std::strerror(ENOENT)));
  EXPECT_EQ(ErrnoOf(err), ENOENT);
  EXPECT_TRUE(IsNotExist(err));
  EXPECT_EQ(NewSystemError(EACCES, "").Text(), std::strerror(EACCES));
  EXPECT_EQ(ErrnoText(EIO), std::strerror(EIO));
}

TEST(SystemError, IsNotExistDecidesByValueThroughCauses) {
  // A wrapped missing file is still a missing file.
  EXPECT_TRUE(IsNotExist(Wrap(NewSystemError(ENOENT, "remove /t"), "Could not log out")));
  // Other reasons, and texts that only read like a missing file, are not.
  EXPECT_FALSE(IsNotExist(NewSystemError(EACCES, "remove /t")));
  EXPECT_FALSE(IsNotExist(New(std::string("remove /t: ") + std::strerror(ENOENT))));
  EXPECT_FALSE(IsNotExist(Error()));
  EXPECT_EQ(ErrnoOf(New("plain")), 0);
}

}  // namespace
}  // namespace vyn::errors
