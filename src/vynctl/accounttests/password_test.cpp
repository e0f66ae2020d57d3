// Reading a password from a terminal: echo is off while the line is read
// and back on afterwards.
#include "vynctl/cmd/password.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>

namespace vyn::cmd {
namespace {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  bool Echo() const {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & ECHO) != 0;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(Terminal, ReadsOneLineWithoutEchoingIt) {
  ASSERT_TRUE(Echo());
  auto reading = std::async(std::launch::async, [this] { return ReadPassword(slave_); });
  // Wait for the reader to switch echo off; the input goes in only then.
  while (Echo()) std::this_thread::yield();
  const std::string typed = "s3cr3t\n";
  ASSERT_EQ(::write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  auto password = reading.get();
  ASSERT_TRUE(password.ok()) << password.error().Text();
  EXPECT_EQ(*password, "s3cr3t");
  EXPECT_TRUE(Echo());

  // Nothing came back on the terminal: no echo of what was typed.
  const std::string marker = "end\n";
  ::write(slave_, marker.data(), marker.size());
  std::string seen;
  char buf[256];
  while (seen.find("end") == std::string::npos) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(seen.find("s3cr3t"), std::string::npos) << seen;
}

// A terminal hands over at most one line of 4096 bytes at a time, but a line
// may be handed over in pieces, each ended by the end-of-file character.
TEST_F(Terminal, StopsBeyondTheLongestLine) {
  auto reading = std::async(std::launch::async, [this] { return ReadPassword(slave_); });
  while (Echo()) std::this_thread::yield();
  for (size_t left = 64 * 1024 + 1; left > 0;) {
    const std::string piece = std::string(std::min<size_t>(left, 4000), 'a') + "\x04";
    ASSERT_EQ(::write(master_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    left -= piece.size() - 1;
  }
  auto password = reading.get();
  ASSERT_FALSE(password.ok());
  EXPECT_EQ(password.error().Text(), "the input line is longer than 65536 bytes");
  EXPECT_TRUE(Echo());
}

TEST(Password, FailsWhenTheInputIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto r = ReadPassword(fds[0]);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "Inappropriate ioctl for device");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace vyn::cmd
