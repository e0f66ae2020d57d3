/*
 * Checks the path splitting, creation, tightening and syncing of directories against real ones in
 * a ScratchDir. Modes are read back with stat, and the expected error texts name the exact path
 * that failed.
 */
#include "utils/files/directories.h"

#include "utils/files/scratch_dir_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(DirectoryOf, NamesTheDirectoryPart) {
  EXPECT_EQ(DirectoryOf("name"), ".");
  EXPECT_EQ(DirectoryOf("/name"), "/");
  EXPECT_EQ(DirectoryOf("/a/b/name"), "/a/b");
  EXPECT_EQ(DirectoryOf("a/name"), "a");
}

TEST(Directories, MakesParentsWithExactlyTheMode) {
  ScratchDir scratch;
  // This umask would narrow 0750 to 0700, so the checks below pass only if each new level also
  // gets a chmod.
  const mode_t old_umask = ::umask(0077);
  ASSERT_FALSE(MakeDirectories(scratch.Path("a/b/c"), 0750));
  ::umask(old_umask);
  EXPECT_EQ(ModeOf(scratch.Path("a")), 0750u);
  EXPECT_EQ(ModeOf(scratch.Path("a/b/c")), 0750u);
  // An existing directory keeps its mode.
  ::chmod(scratch.Path("a").c_str(), 0755);
  // Asks for 0700 where 0755 is set; stat finds the directory, so the call returns before any
  // chmod.
  ASSERT_FALSE(MakeDirectories(scratch.Path("a"), 0700));
  EXPECT_EQ(ModeOf(scratch.Path("a")), 0755u);
}

TEST(Directories, AFileInTheWayIsAnError) {
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(MakeDirectories(scratch.Path("file"), 0700).Text(), "mkdir " + scratch.Path("file") + ": Not a directory");
  // The parent is handled first, so the error names "file", the component in the way, and not
  // "file/sub".
  EXPECT_EQ(MakeDirectories(scratch.Path("file/sub"), 0700).Text(),
            "mkdir " + scratch.Path("file") + ": Not a directory");
}

TEST(Directories, TightensOnlyALooseDirectoryOfItsOwn) {
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  struct Case {
    std::string name;
    mode_t mode;
    // The mode before tightening, or nothing when the directory is to stay as it is.
    std::optional<mode_t> was;
  };
  // The loose bits are 022, write access for group and others: 0770 & 022 is 020, so "group" is
  // tightened, while 0755 & 022 is 0 and "readable" stays.
  for (const Case& c : std::vector<Case>{{"open", 0777, 0777}, {"group", 0770, 0770},
                                         {"readable", 0755, std::nullopt},
                                         {"tight", 0700, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    // create_directory is subject to the umask, so the chmod that follows sets the case's mode
    // exactly.
    fs::create_directory(dir / c.name);
    ::chmod(scratch.Path(c.name).c_str(), c.mode);
    Result<std::optional<mode_t>> was = TightenOwnDirectory(scratch.Path(c.name), 022, 0700);
    ASSERT_TRUE(was.ok());
    EXPECT_EQ(*was, c.was);
    EXPECT_EQ(ModeOf(scratch.Path(c.name)), c.was ? 0700u : c.mode);
  }
  Result<std::optional<mode_t>> missing = TightenOwnDirectory(scratch.Path("none"), 022, 0700);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST(Directories, SyncsTheDirectoryOfAPath) {
  ScratchDir scratch;
  // "anything" does not exist and need not: only the directory part of the path is opened.
  EXPECT_FALSE(SyncDirectoryOf(scratch.Path("anything")));
  EXPECT_EQ(SyncDirectoryOf(scratch.Path("none/x")).Text(), "open " + scratch.Path("none") + ": No such file or directory");
}

}  // namespace
}  // namespace vyn::files
