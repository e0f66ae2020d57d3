#include "utils/files/read_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

class ReadFileTest : public ::testing::Test {
 protected:
  ReadFileTest() {
    std::string tmpl = (fs::temp_directory_path() / "vyn-read-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~ReadFileTest() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name) << content;
  }

  fs::path dir_;
};

TEST_F(ReadFileTest, ReadsRegularFilesUpToTheLimit) {
  Write("empty", "");
  Write("four", "abcd");
  EXPECT_EQ(*ReadFile(Path("empty")), "");
  EXPECT_EQ(*ReadFile(Path("four"), 4), "abcd");
  EXPECT_EQ(ReadFile(Path("four"), 3).error().Text(),
            "read " + Path("four") + ": the file is larger than 3 bytes");
  // Through a link to a regular file.
  fs::create_symlink(dir_ / "four", dir_ / "link");
  EXPECT_EQ(*ReadFile(Path("link")), "abcd");
}

TEST_F(ReadFileTest, AMissingFileIsAbsentOrAnError) {
  Result<std::optional<std::string>> absent = ReadFileIfExists(Path("none"));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  EXPECT_EQ(ReadFile(Path("none")).error().Text(),
            "open " + Path("none") + ": No such file or directory");
}

TEST_F(ReadFileTest, RefusesWhatIsNoRegularFileWithoutBlocking) {
  fs::create_directory(dir_ / "dir");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero");
  struct Case {
    std::string name;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{"dir", "Is a directory"},
                                         {"fifo", "not a regular file"},
                                         {"zero", "not a regular file"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadFile(Path(c.name)).error().Text(), "read " + Path(c.name) + ": " + c.reason);
    EXPECT_EQ(ReadFileIfExists(Path(c.name)).error().Text(),
              "read " + Path(c.name) + ": " + c.reason);
  }
}

}  // namespace
}  // namespace vyn::files
