#include "utils/files/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

class DirectoriesTest : public ::testing::Test {
 protected:
  DirectoriesTest() {
    std::string tmpl = (fs::temp_directory_path() / "vyn-dirs-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~DirectoriesTest() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static mode_t ModeOf(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

TEST(DirectoryOf, NamesTheDirectoryPart) {
  EXPECT_EQ(DirectoryOf("name"), ".");
  EXPECT_EQ(DirectoryOf("/name"), "/");
  EXPECT_EQ(DirectoryOf("/a/b/name"), "/a/b");
  EXPECT_EQ(DirectoryOf("a/name"), "a");
}

TEST_F(DirectoriesTest, MakesParentsWithExactlyTheMode) {
  const mode_t old_umask = ::umask(0077);
  ASSERT_FALSE(MakeDirectories(Path("a/b/c"), 0750));
  ::umask(old_umask);
  EXPECT_EQ(ModeOf(Path("a")), 0750u);
  EXPECT_EQ(ModeOf(Path("a/b/c")), 0750u);
  // An existing directory keeps its mode.
  ::chmod(Path("a").c_str(), 0755);
  ASSERT_FALSE(MakeDirectories(Path("a"), 0700));
  EXPECT_EQ(ModeOf(Path("a")), 0755u);
}

TEST_F(DirectoriesTest, AFileInTheWayIsAnError) {
  std::ofstream(dir_ / "file") << "x";
  EXPECT_EQ(MakeDirectories(Path("file"), 0700).Text(), "mkdir " + Path("file") + ": Not a directory");
  EXPECT_EQ(MakeDirectories(Path("file/sub"), 0700).Text(),
            "mkdir " + Path("file") + ": Not a directory");
}

TEST_F(DirectoriesTest, TightensOnlyALooseDirectoryOfItsOwn) {
  struct Case {
    std::string name;
    mode_t mode;
    std::optional<mode_t> was;
  };
  for (const Case& c : std::vector<Case>{{"open", 0777, 0777}, {"group", 0770, 0770},
                                         {"readable", 0755, std::nullopt},
                                         {"tight", 0700, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    fs::create_directory(dir_ / c.name);
    ::chmod(Path(c.name).c_str(), c.mode);
    Result<std::optional<mode_t>> was = TightenOwnDirectory(Path(c.name), 022, 0700);
    ASSERT_TRUE(was.ok());
    EXPECT_EQ(*was, c.was);
    EXPECT_EQ(ModeOf(Path(c.name)), c.was ? 0700u : c.mode);
  }
  Result<std::optional<mode_t>> missing = TightenOwnDirectory(Path("none"), 022, 0700);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST_F(DirectoriesTest, SyncsTheDirectoryOfAPath) {
  EXPECT_FALSE(SyncDirectoryOf(Path("anything")));
  EXPECT_EQ(SyncDirectoryOf(Path("none/x")).Text(), "open " + Path("none") + ": No such file or directory");
}

}  // namespace
}  // namespace vyn::files
