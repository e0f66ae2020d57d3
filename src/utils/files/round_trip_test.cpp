/*
 * Runs the directory, writing and reading functions together: it makes a nested directory, writes
 * a file twice and reads it back, then tries paths that do not exist.
 */
#include "utils/files/atomic_write.h"
#include "utils/files/directories.h"
#include "utils/files/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

// A failed stat gives -1, which no real mode equals.
int Mode(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(RoundTrip, AtomicWriteReplacesWholeWithTheModeAndLeavesNoTemporary) {
  // The process id keeps runs that overlap apart, and remove_all clears what an earlier run with
  // the same id left.
  const fs::path dir = fs::path(::testing::TempDir()) / ("files_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_FALSE(MakeDirectories((dir / "a" / "b").string(), 0700));
  EXPECT_EQ(Mode(dir / "a"), 0700);
  EXPECT_EQ(Mode(dir / "a" / "b"), 0700);
  const std::string file = (dir / "a" / "b" / "secret").string();
  const mode_t old_umask = ::umask(0);
  ASSERT_FALSE(WriteFileAtomic(file, "first", 0644));
  ::umask(old_umask);
  // The second write must narrow the mode from 0644 to 0600 as well as replace the content.
  ASSERT_FALSE(WriteFileAtomic(file, "second", 0600));
  EXPECT_EQ(*ReadFile(file), "second");
  EXPECT_EQ(Mode(file), 0600);
  // One entry means that only "secret" is there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a" / "b"), fs::directory_iterator()), 1);

  auto absent = ReadFileIfExists((dir / "nope").string());
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  EXPECT_FALSE(ReadFile((dir / "nope").string()).ok());
  EXPECT_TRUE(WriteFileAtomic((dir / "no" / "dir" / "f").string(), "x", 0600));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vyn::files
