/*
 * Runs ReadMember on archives built in memory by the tar_gz.h helpers. The cases cover which entry
 * is chosen, the size cap, entries that are not regular files and damaged input. Failures are told
 * apart by their exact text or by comparison with ErrNotFound(), so that a broken archive cannot
 * pass for one that merely lacks the program.
 */
#include "utils/version/archive.h"

#include <gtest/gtest.h>

#include "utils/version/testing/tar_gz.h"

namespace vyn::version {
namespace {

using testing::Gzip;
using testing::MakeTarGz;
using testing::Member;

constexpr const char* kName = "vynctl-linux-amd64";

// The nested entry and the ".exe" entry come before the wanted one, so a match on a suffix or a
// prefix would return the wrong content. Of the two entries with equal names the first wins.
TEST(ReadMember, ReturnsTheMemberOfExactlyThatName) {
  std::string archive = MakeTarGz({
      {"README", "read me"},
      {"bin", "", Member::kDirectory},
      {"bin/vynctl-linux-amd64", "nested"},
      {"vynctl-linux-amd64.exe", "other"},
      {kName, "the program"},
      {kName, "a second copy"},
  });
  auto content = ReadMember(archive, kName);
  ASSERT_TRUE(content.ok()) << content.error().Text();
  EXPECT_EQ(*content, "the program");
}

TEST(ReadMember, ReadsLargeMembersWhole) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The size is 48 reads of 65536 bytes plus 17. The pattern repeats every 251 bytes, which does
  // not divide the read size, so a lost or swapped buffer changes the content.
  for (size_t k = 0; k < big.size(); ++k) big[k] = char(k * 7919 % 251);
  auto content = ReadMember(MakeTarGz({{kName, big}}), kName);
  ASSERT_TRUE(content.ok()) << content.error().Text();
  EXPECT_EQ(*content, big);
}

TEST(ReadMember, AMemberThatUnpacksPastTheCapIsRefused) {
  // Zeros pack to a few kilobytes: the archive is small, its member is not.
  const std::string archive = MakeTarGz({{kName, std::string(1 << 20, '\0')}});
  ASSERT_LT(archive.size(), size_t(64) << 10);
  // The member has 1048576 bytes: a cap one byte lower refuses it, while a cap of just that size
  // accepts it below.
  EXPECT_EQ(ReadMember(archive, kName, (1 << 20) - 1).error().Text(),
            std::string("archive member ") + kName + " is larger than 1048575 bytes");
  EXPECT_TRUE(ReadMember(archive, kName, 1 << 20).ok());
  EXPECT_GE(kMaxMemberSize, size_t(256) << 20);
}

TEST(ReadMember, AMemberBehindADirectoryIsNotFound) {
  for (const char* path : {"dist/vynctl-linux-amd64", "./vynctl-linux-amd64", "/vynctl-linux-amd64"}) {
    SCOPED_TRACE(path);
    auto content = ReadMember(MakeTarGz({{path, "program"}}), kName);
    ASSERT_FALSE(content.ok());
    EXPECT_EQ(content.error(), ErrNotFound());
    EXPECT_EQ(content.error().Text(), "Not Found");
  }
  // An archive without entries ends at the first header and counts as not found, not as broken.
  EXPECT_EQ(ReadMember(MakeTarGz({}), kName).error(), ErrNotFound());
}

TEST(ReadMember, RefusesMembersThatAreNoRegularFile) {
  struct Case {
    Member member;
    std::string error;
  } cases[] = {
      {{kName, "/usr/bin/vynctl", Member::kSymlink}, "archive member vynctl-linux-amd64 is not a regular file"},
      {{kName, "README", Member::kHardlink}, "archive member vynctl-linux-amd64 is not a regular file"},
      {{kName, ""}, "archive member vynctl-linux-amd64 is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A good entry of the same name follows the bad one, so the test fails if ReadMember skips the
    // bad entry and searches on.
    auto content = ReadMember(MakeTarGz({{"README", "x"}, c.member, {kName, "later"}}), kName);
    ASSERT_FALSE(content.ok());
    EXPECT_EQ(content.error().Text(), c.error);
  }
}

TEST(ReadMember, RefusesWhatIsNotAGzipTar) {
  std::string archive = MakeTarGz({{kName, std::string(100000, 'x')}});
  EXPECT_EQ(ReadMember("<html>404 page not found</html>", kName).error().Text(),
            "gzip: invalid header");
  EXPECT_EQ(ReadMember("", kName).error().Text(), "gzip: invalid header");
  // A plain tar must not pass for a gzip one.
  EXPECT_EQ(ReadMember(std::string(512, '\0'), kName).error().Text(), "gzip: invalid header");

  // This is a valid gzip stream, so it passes the signature check and has to fail in the tar
  // reader.
  auto not_tar = ReadMember(Gzip("just some text, no tar in here\n"), kName);
  ASSERT_FALSE(not_tar.ok());
  EXPECT_NE(not_tar.error(), ErrNotFound());

  // Half of the archive still starts with the gzip signature, so the failure comes from the
  // missing rest.
  auto truncated = ReadMember(archive.substr(0, archive.size() / 2), kName);
  ASSERT_FALSE(truncated.ok());
  EXPECT_NE(truncated.error(), ErrNotFound());

  std::string corrupt = archive;
  // Starts at byte 20 to leave the signature intact, so that the damage is met while unpacking and
  // not by the first check.
  for (size_t k = 20; k < corrupt.size() && k < 200; ++k) corrupt[k] = char(~corrupt[k]);
  auto broken = ReadMember(corrupt, kName);
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error(), ErrNotFound());
}

}  // namespace
}  // namespace vyn::version
