// The built vynctl run as a subprocess against damaged local files: a
// configuration, application or token file that is a directory, a FIFO, a
// link to /dev/zero, an alias bomb or an endless number, and a data
// directory that others may write in. Each gives a clear line and neither
// hangs nor crashes the run.
#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/harness/harness.h"

namespace vyn::cmd {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using vyn::testing::RunOptions;
using vyn::testing::Sandbox;

// A short time-out: every case here must end at once.
const RunOptions kQuick{.timeout = std::chrono::milliseconds(20000)};

// Ten anchors of ten aliases each to the one before: 10^10 values once walked.
std::string AliasBomb() {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) text += (j ? ", " : "") + prev;
    text += "]\n";
  }
  return text + "router-id: from-file\n";
}

TEST(LocalFiles, AnUnreadableConfigurationIsReportedOnceAndTheRunGoesOn) {
  struct Case {
    std::string name;
    std::function<void(const Sandbox&, const fs::path&)> make;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"directory", [](const Sandbox&, const fs::path& p) { fs::create_directories(p); }, "Is a directory"},
      {"fifo", [](const Sandbox&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"link to /dev/zero", [](const Sandbox&, const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"nested aliases", [](const Sandbox& box, const fs::path& p) { box.WriteFile(p, AliasBomb()); },
       "expands to more than 10000 values"},
  };
  for (const Case& c : cases) {
    for (bool by_flag : {true, false}) {
      SCOPED_TRACE(c.name + (by_flag ? " named by --config" : " as ~/.vynctl.yml"));
      Sandbox box;
      fs::create_directories(box.Home());
      const fs::path file = by_flag ? box.Root() / "custom.yml" : box.Home() / ".vynctl.yml";
      c.make(box, file);
      std::vector<std::string> args = {"config"};
      if (by_flag) args = {"config", "--config", file.string()};
      RunOptions options = kQuick;
      options.env["XDG_CONFIG_HOME"] = std::nullopt;
      auto r = box.Run(args, options);
      ASSERT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_THAT(r.out, HasSubstr("Error when reading config file: "));
      EXPECT_THAT(r.out, HasSubstr(c.reason));
      // The defaults still hold, and the printout follows the error line.
      EXPECT_THAT(r.out, HasSubstr("handler-id: vyn-handler-eu"));
    }
  }
}

TEST(LocalFiles, AnEndlessNumberAsApplicationIDIsNoText) {
  Sandbox box;
  box.WriteFile(box.DataDir() / "app", "id: " + std::string(50000, '7') + "\n", 0644);
  auto r = box.Run({"downlink", "dev-1", "01"}, kQuick);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr("Invalid appID in config file."));
}

TEST(LocalFiles, AnApplicationFileThatIsNoRegularFileIsReported) {
  Sandbox box;
  fs::create_directories(box.DataDir());
  ASSERT_EQ(::mkfifo((box.DataDir() / "app").c_str(), 0600), 0);
  auto r = box.Run({"downlink", "dev-1", "01"}, kQuick);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("Could not read " + (box.DataDir() / "app").string()));
  EXPECT_THAT(r.out + r.err, HasSubstr("not a regular file"));
}

TEST(LocalFiles, ATokenFileThatIsNoRegularFileIsReported) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link to /dev/zero");
    Sandbox box;
    fs::create_directories(box.DataDir());
    ::chmod(box.DataDir().c_str(), 0700);
    // The token file is named after the account server.
    box.Env()["VYNCTL_AUTH_SERVER"] = "http://127.0.0.1:1";
    const fs::path token = box.DataDir() / "127001:1.token";
    if (fifo) {
      ASSERT_EQ(::mkfifo(token.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", token);
    }
    auto r = box.Run({"user"}, kQuick);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out + r.err, HasSubstr("Could not read stored token"));
    EXPECT_THAT(r.out + r.err, HasSubstr("not a regular file"));
  }
}

TEST(LocalFiles, ADataDirectoryOthersMayWriteInIsRestricted) {
  Sandbox box;
  fs::create_directories(box.DataDir());
  ::chmod(box.DataDir().c_str(), 0777);
  auto r = box.Run({"user"}, kQuick);
  EXPECT_THAT(r.out + r.err, HasSubstr("could be changed by other users (mode 0777): restricted it to mode 0700"));
  EXPECT_EQ(box.Mode(box.DataDir()), 0700);
  // Once tight, nothing more is said.
  r = box.Run({"user"}, kQuick);
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("other users")));
}

}  // namespace
}  // namespace vyn::cmd
