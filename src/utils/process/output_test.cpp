/*
 * Checks the output buffer against real descriptors: pipes, /dev/full and a descriptor number
 * expected to be closed. Each pipe test writes through a std::ostream over an OutputBuffer and
 * then drains the reading end, so it tells bytes already handed to the descriptor from bytes still
 * held back. The failure test looks at both the stream's state and the error the buffer keeps,
 * since the two part once the stream is cleared. The last test runs in a child process because it
 * closes the process's own standard descriptors.
 */
#include "utils/process/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vyn::process {
namespace {

using ::testing::Each;
using ::testing::SizeIs;

// A pipe whose reading end never blocks, so a test sees what was written
// out so far without waiting.
struct Pipe {
  // -1 marks an end that is not open, which the destructor then leaves alone.
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
    ::fcntl(read_end, F_SETFL, O_NONBLOCK);
    // Room for the largest chunk a test writes.
    ::fcntl(write_end, F_SETPIPE_SZ, 1 << 20);
  }
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  // Reads until the pipe is empty: read then returns -1 on the non-blocking end, or 0 once the
  // writing end is closed as well. Either one ends the loop.
  std::string Drain() const {
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(read_end, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
  }
};

TEST(OutputBuffer, EveryChunkArrivesInOrder) {
  Pipe pipe;
  OutputBuffer buffer(pipe.write_end, "standard output", false);
  std::ostream out(&buffer);
  // 8192 * 2 + 5 = 16389 bytes, more than the buffer can hold. The nine bytes before it,
  // "first\nc42", must still leave ahead of it.
  const std::string large(OutputBuffer::kCapacity * 2 + 5, 'x');
  out << "first\n" << 'c' << 42 << large << "last";
  EXPECT_EQ(pipe.Drain(), "first\nc42" + large) << "the large chunk goes out at once, the rest stays buffered";
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(pipe.Drain(), "last");
  EXPECT_EQ(buffer.Flush(), errors::Error());
}

TEST(OutputBuffer, ALineBufferWritesOutAtEachLineFeed) {
  Pipe pipe;
  OutputBuffer buffer(pipe.write_end, "standard output", true);
  std::ostream out(&buffer);
  out << "Password: ";
  EXPECT_EQ(pipe.Drain(), "");
  out << "\n" << "next";
  EXPECT_EQ(pipe.Drain(), "Password: \n");
}

TEST(OutputBuffer, KeepsTheFirstFailureAndDropsWhatFollows) {
  // With the default action the write to a pipe without a reader would kill the test process;
  // ignored, it fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    std::function<int()> open;  // the descriptor to write to
    std::string text;
  };
  Pipe closed_reader;
  ::close(closed_reader.read_end);
  // The end is closed already, so the destructor must not close that number a second time.
  closed_reader.read_end = -1;
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Case cases[] = {
      {"full device", [&] { return full; }, "write standard output: No space left on device"},
      {"closed descriptor", [] { return 1000; }, "write standard output: Bad file descriptor"},
      {"reader gone", [&] { return closed_reader.write_end; }, "write standard output: Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputBuffer buffer(c.open(), "standard output", false);
    std::ostream out(&buffer);
    // Six bytes fit in the buffer, so the failure shows only when the flush reaches the
    // descriptor.
    out << "table\n";
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(buffer.Flush().Text(), c.text);
    // The console handler clears the stream's state before each line: the
    // buffer still refuses, and still names the first failure.
    out.clear();
    EXPECT_FALSE(out << "later line\n" << std::flush);
    EXPECT_EQ(buffer.Flush().Text(), c.text);
  }
  ::close(full);
}

TEST(OutputBuffer, LinesOfSeveralThreadsStayWhole) {
  Pipe pipe;
  OutputBuffer buffer(pipe.write_end, "standard output", false);
  const std::string line = std::string(99, 'a') + "\n";
  // Each thread has a stream of its own, because an ostream's state is not made for sharing; the
  // threads meet only in the buffer and its lock.
  auto print = [&] {
    std::ostream out(&buffer);
    for (int i = 0; i < 500; ++i) out << line;
  };
  std::thread other(print);
  print();
  other.join();
  // Must come before the drain, or the tail still in the buffer would be missing. The 1000 lines
  // make 100000 bytes, which fit in the enlarged pipe although nothing reads it meanwhile.
  ASSERT_EQ(buffer.Flush(), errors::Error());
  const std::string text = pipe.Drain();
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  EXPECT_THAT(lines, SizeIs(1000));
  EXPECT_THAT(lines, Each(line));
}

// Started without standard output or error, the run keeps their numbers:
// a file opened later gets another one, and writes still fail as on a
// closed descriptor.
TEST(InstallStandardOutputDeathTest, HoldsClosedOutputsSoThatNoFileTakesTheirNumbers) {
  // open hands out the lowest free number, so a result above 2 proves that 1 and 2 are taken. The
  // child reports through its exit code, as its standard error is closed; _Exit skips the flushes
  // and destructors of a normal exit.
  EXPECT_EXIT(
      {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        InstallStandardOutput();
        const int file = ::open("/dev/null", O_WRONLY);
        const bool out_refused = ::write(STDOUT_FILENO, "x", 1) == -1 && errno == EBADF;
        const bool err_refused = ::write(STDERR_FILENO, "x", 1) == -1 && errno == EBADF;
        std::cout << "lost" << std::flush;
        const bool reported = StandardOutputError().Text() == "write standard output: Bad file descriptor";
        std::_Exit(file > STDERR_FILENO && out_refused && err_refused && reported ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vyn::process
