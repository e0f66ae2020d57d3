/*
 * Exercises WriteFileAtomic on real files in a fresh ScratchDir and checks the content, mode,
 * error text and directory entries that result. Two tests pass in a FailingFileSystem, which can
 * make one chosen step fail, splits the writes into single bytes and tracks which descriptors are
 * still open. An error converts to true, so ASSERT_FALSE around a call asserts that it succeeded.
 */
#include "utils/files/atomic_write.h"

#include "utils/files/scratch_dir_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vyn::files {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string Content(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits and keeps the permissions along with setuid, setgid and
  // sticky.
  return st.st_mode & 07777;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // directory_iterator promises no order, so the names are sorted to compare with a fixed list. It
  // also yields names that begin with a dot, so a hidden leftover would show up.
  std::sort(names.begin(), names.end());
  return names;
}

// The steps of the writer, in order.
enum class Step { OpenFile, Chmod, Write, SyncFile, CloseFile, Rename, OpenDir, SyncDir };

// Makes the real calls, except that one step fails with EIO (after doing its
// work, for close, which always releases the descriptor), and keeps count of
// the descriptors that are open.
class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(std::optional<Step> fail) : fail_(fail) {}

  int Open(const char* path, int flags, mode_t mode) override {
    // SyncDirectoryOf opens with O_DIRECTORY, and that flag tells its open from the file's. A
    // chosen failure returns before the real call, so nothing is created or recorded.
    if (Fails((flags & O_DIRECTORY) ? Step::OpenDir : Step::OpenFile)) return -1;
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
      open_.insert(fd);
      // Remembered so that Fsync and Close, which see only a number, can tell the directory from
      // the file.
      if (flags & O_DIRECTORY) dir_fd_ = fd;
    }
    return fd;
  }
  int Fchmod(int fd, mode_t mode) override { return Fails(Step::Chmod) ? -1 : FileSystem::Fchmod(fd, mode); }
  ssize_t Write(int fd, const void* data, size_t size) override {
    // Tested before the interruption, so a chosen write failure gives EIO on the first call and
    // not EINTR.
    if (Fails(Step::Write)) return -1;
    // One byte at a time, with an interruption first: the writer must go on.
    if (!interrupted_) {
      interrupted_ = true;
      errno = EINTR;
      return -1;
    }
    return FileSystem::Write(fd, data, size > 0 ? 1 : 0);
  }
  int Fsync(int fd) override {
    // Until the directory is opened dir_fd_ is -1, which equals no open descriptor, so a sync
    // before that counts as the file's.
    return Fails(fd == dir_fd_ ? Step::SyncDir : Step::SyncFile) ? -1 : FileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    // Erased before the failure is decided, because the real close below happens even when EIO is
    // then reported.
    open_.erase(fd);
    const int rc = FileSystem::Close(fd);
    if (fd != dir_fd_ && Fails(Step::CloseFile)) return -1;
    return rc;
  }
  int Rename(const char* from, const char* to) override {
    return Fails(Step::Rename) ? -1 : FileSystem::Rename(from, to);
  }

  const std::set<int>& open_descriptors() const { return open_; }

 private:
  bool Fails(Step step) {
    // An empty fail_ is unequal to every step, so std::nullopt makes nothing fail.
    if (fail_ != step) return false;
    errno = EIO;
    return true;
  }

  std::optional<Step> fail_;
  std::set<int> open_;
  int dir_fd_ = -1;
  bool interrupted_ = false;
};

TEST(WriteFileAtomic, ReplacesTheFileWithExactlyTheGivenMode) {
  ScratchDir dir;
  const fs::path file = dir.path() / "token";
  // Under this umask a file created with 0644 would end up as 0644 & ~077 = 0600, so the second
  // write shows that the mode is set regardless of the umask.
  const mode_t old_umask = ::umask(077);
  ASSERT_FALSE(WriteFileAtomic(file, "first", 0600));
  EXPECT_EQ(ModeOf(file), 0600u);
  // A wider mode than the umask allows is still what the file gets.
  ASSERT_FALSE(WriteFileAtomic(file, "second", 0644));
  ::umask(old_umask);
  EXPECT_EQ(Content(file), "second");
  EXPECT_EQ(ModeOf(file), 0644u);
  // A temporary file left by either write would be a second name here.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"token"});
}

TEST(WriteFileAtomic, ReplacesALinkInsteadOfWritingThroughIt) {
  ScratchDir dir;
  const fs::path elsewhere = dir.path() / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, dir.path() / "app");
  // The rename replaces the name "app" itself, so the link gives way to a regular file and its
  // target keeps "keep".
  ASSERT_FALSE(WriteFileAtomic(dir.path() / "app", "id: x\n", 0644));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "app"));
  EXPECT_EQ(Content(dir.path() / "app"), "id: x\n");
  EXPECT_EQ(Content(elsewhere), "keep");
}

TEST(WriteFileAtomic, EveryFailingStepIsReportedAndLeavesNoDescriptorOrTemporaryFile) {
  struct Case {
    Step step;
    std::string operation;
    // True for the two steps that come after the rename, when the old content is already gone.
    bool on_directory;  // the error names the directory, the new content is in place
  };
  const std::vector<Case> cases = {
      {Step::OpenFile, "open", false}, {Step::Chmod, "chmod", false},
      {Step::Write, "write", false},   {Step::SyncFile, "sync", false},
      {Step::CloseFile, "close", false}, {Step::Rename, "rename", false},
      {Step::OpenDir, "open", true},   {Step::SyncDir, "sync", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation + (c.on_directory ? " of the directory" : ""));
    ScratchDir dir;
    const fs::path file = dir.path() / "app";
    std::ofstream(file) << "old";
    // A new object for each case, since the recorded descriptors and the interruption flag belong
    // to one run.
    FailingFileSystem system(c.step);
    errors::Error err = WriteFileAtomic(file, "new content", 0640, system);
    const std::string named = c.on_directory ? dir.path().string() : file.string();
    EXPECT_EQ(err.Text(), c.operation + " " + named + ": " + std::strerror(EIO));
    EXPECT_THAT(system.open_descriptors(), ::testing::IsEmpty());
    // Unlink is not overridden, so removing a temporary file is a real call and its effect is
    // visible here.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"app"});
    EXPECT_EQ(Content(file), c.on_directory ? "new content" : "old");
  }
}

TEST(WriteFileAtomic, WritesInPiecesAndAfterAnInterruption) {
  ScratchDir dir;
  FailingFileSystem system(std::nullopt);
  // The 13 bytes need 13 successful calls of Write, after a first one that returns EINTR. A writer
  // that took a short count for completion would leave only "s".
  ASSERT_FALSE(WriteFileAtomic(dir.path() / "f", "several bytes", 0600, system));
  EXPECT_EQ(Content(dir.path() / "f"), "several bytes");
  EXPECT_THAT(system.open_descriptors(), ::testing::IsEmpty());
}

TEST(WriteFileAtomic, RealFailuresNameTheStep) {
  ScratchDir dir;
  // Neither "no" nor "no/dir" exists, and the expected failure shows that the writer does not
  // create parents.
  const fs::path missing = dir.path() / "no" / "dir" / "f";
  EXPECT_EQ(WriteFileAtomic(missing, "x", 0600).Text(),
            "open " + missing.string() + ": No such file or directory");
  // A directory of that name cannot be replaced by a file.
  const fs::path taken = dir.path() / "taken";
  fs::create_directory(taken);
  EXPECT_EQ(WriteFileAtomic(taken, "x", 0600).Text(),
            "rename " + taken.string() + ": Is a directory");
  // Covers both attempts: "no" was not created, and the failed rename left no temporary file
  // beside "taken".
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace vyn::files
