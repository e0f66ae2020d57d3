/*
 * Tests the three readers on real files, links, FIFOs and devices in a ScratchDir. ReadFile and
 * ReadFileIfExists must refuse whatever is not a regular file, while ReadFileToEnd takes any input
 * that ends. The size limit holds for all of them, and error texts are compared in full.
 */
#include "utils/files/read_file.h"

#include "utils/files/scratch_dir_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "utils/errors/gtest.h"

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, ReadsRegularFilesUpToTheLimit) {
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  std::ofstream(scratch.Path("empty")) << "";
  std::ofstream(scratch.Path("four")) << "abcd";
  // The limit is inclusive: four bytes pass a limit of 4.
  Result<std::string> empty = ReadFile(scratch.Path("empty")), four = ReadFile(scratch.Path("four"), 4);
  ASSERT_OK(empty);
  ASSERT_OK(four);
  EXPECT_EQ(*empty, "");
  EXPECT_EQ(*four, "abcd");
  // The size from fstat, 4, already exceeds 3, so this fails before anything is read.
  EXPECT_EQ(ReadFile(scratch.Path("four"), 3).error().Text(),
            "read " + scratch.Path("four") + ": the file is larger than 3 bytes");
  // Through a link to a regular file.
  fs::create_symlink(dir / "four", dir / "link");
  // The open follows the link, so fstat sees the regular file behind it.
  Result<std::string> linked = ReadFile(scratch.Path("link"));
  ASSERT_OK(linked);
  EXPECT_EQ(*linked, "abcd");
}

TEST(ReadFile, AMissingFileIsAbsentOrAnError) {
  ScratchDir scratch;
  Result<std::optional<std::string>> absent = ReadFileIfExists(scratch.Path("none"));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  // ReadFile turns the absent result into an ENOENT error with the text a failed open would give.
  EXPECT_EQ(ReadFile(scratch.Path("none")).error().Text(),
            "open " + scratch.Path("none") + ": No such file or directory");
}

TEST(ReadFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  fs::create_directory(dir / "dir");
  // No writer ever opens this FIFO, so a plain open for reading would hang the test. O_NONBLOCK
  // makes it return at once, and the file type check then refuses it.
  ASSERT_EQ(::mkfifo(scratch.Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  struct Case {
    std::string name;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{"dir", "Is a directory"},
                                         {"fifo", "not a regular file"},
                                         {"zero", "not a regular file"}}) {
    SCOPED_TRACE(c.name);
    // For "zero" the error names the link, the path the caller gave, although the type that was
    // checked is the device's.
    EXPECT_EQ(ReadFile(scratch.Path(c.name)).error().Text(), "read " + scratch.Path(c.name) + ": " + c.reason);
    EXPECT_EQ(ReadFileIfExists(scratch.Path(c.name)).error().Text(),
              "read " + scratch.Path(c.name) + ": " + c.reason);
  }
}

// A file the user hands to a command: whatever ends is read, within the limit.
TEST(ReadFileToEnd, ReadsAnyFileThatEndsUpToTheLimit) {
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  std::ofstream(scratch.Path("four")) << "abcd";
  Result<std::string> regular = ReadFileToEnd(scratch.Path("four"), 4);
  ASSERT_OK(regular);
  EXPECT_EQ(*regular, "abcd");
  // ReadFileToEnd does not look at the size beforehand; here the first read returns 4 bytes where
  // only 3 are allowed.
  EXPECT_EQ(ReadFileToEnd(scratch.Path("four"), 3).error().Text(),
            "read " + scratch.Path("four") + ": the file is larger than 3 bytes");

  // A FIFO: the opening waits for the writer, the read for its end.
  ASSERT_EQ(::mkfifo(scratch.Path("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader and the other way round, so the two ends need
  // separate threads. The temporary stream closes at the end of the statement, which gives the
  // reader its end of file.
  std::thread writer([&] { std::ofstream(scratch.Path("fifo")) << "function Decoder() {}\n"; });
  Result<std::string> piped = ReadFileToEnd(scratch.Path("fifo"));
  writer.join();
  ASSERT_OK(piped);
  EXPECT_EQ(*piped, "function Decoder() {}\n");

  // A device that never ends stops at the limit.
  fs::create_symlink("/dev/zero", dir / "zero");
  // With full reads of 8192 bytes, twelve make 98304 and leave room for 1696, so the thirteenth is
  // refused.
  EXPECT_EQ(ReadFileToEnd(scratch.Path("zero"), 100000).error().Text(),
            "read " + scratch.Path("zero") + ": the file is larger than 100000 bytes");

  fs::create_directory(dir / "dir");
  // A directory can be opened for reading; it is the read that fails, hence "read" and not "open".
  EXPECT_EQ(ReadFileToEnd(scratch.Path("dir")).error().Text(), "read " + scratch.Path("dir") + ": Is a directory");
  EXPECT_EQ(ReadFileToEnd(scratch.Path("none")).error().Text(),
            "open " + scratch.Path("none") + ": No such file or directory");
}

}  // namespace
}  // namespace vyn::files
