/*
 * Runs Selfupdate on a real file in a temporary directory and checks both the log lines and what
 * is left on disk. The fixture writes the old program and serves an archive with the new one, but
 * no info text; a test adds the info that steers the decision. Fatal lines are kept from ending
 * the process, so a test can go on to look at the files after a failure. Tests that run several
 * cases make a new logger for each, because a recorder gathers the lines of all its runs.
 */
#include "utils/version/selfupdate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/log/logtest/recorder.h"
#include "utils/version/testing/tar_gz.h"
#include "utils/version/testing/release_store.h"

namespace vyn::version {
namespace {

using testing::MakeTarGz;
using testing::Member;
using testing::ReadFileText;
using testing::ReleaseStore;
using testing::TempDir;
using testing::WriteFileText;
using ::testing::ElementsAreArray;

// The build under test carries this date, and the dates in the info texts are chosen around it.
constexpr const char* kBuildDate = "2026-12-21T21:22:41Z";
const std::string kInfoPath = "/release/main/info";

std::string ArchivePath() { return "/release/main/" + ArchiveName("vynctl") + ".tar.gz"; }

class SelfupdateTest : public ::testing::Test {
 protected:
  // The members are initialized before this body runs, so the path and the server are ready here.
  // The mode 0750 is an unusual one for a new file, which lets a test see that it was carried
  // over.
  SelfupdateTest() {
    WriteFileText(program_, "old program");
    chmod(program_.c_str(), 0750);
    server_.Serve(ArchivePath(), 200, MakeTarGz({{ArchiveName("vynctl"), "new program"}}));
  }

  // Runs the update with this build and returns the log lines.
  std::vector<std::string> Run(BuildInfo build) {
    // The rename function is not given and so keeps its default, the real Rename.
    UpdateOptions options{std::move(build), server_.store(), program_};
    Selfupdate(*log_.logger, "vynctl", options);
    return log_.recorder->Lines();
  }
  // An official build of main, which goes through to the download when the store has a later date
  // and another commit.
  std::vector<std::string> Run() { return Run({"2.0.0", "main", "c-old", kBuildDate}); }

  // Covers the leftovers as well: a refused or failed update must remove its own .new file and
  // must not leave a .old one.
  void ExpectUntouched() {
    EXPECT_EQ(ReadFileText(program_), "old program");
    EXPECT_FALSE(std::filesystem::exists(program_ + ".old"));
    EXPECT_FALSE(std::filesystem::exists(program_ + ".new"));
  }

  ReleaseStore server_;
  // Has to be declared before program_, whose initializer uses it; members are initialized in the
  // order of their declaration.
  TempDir dir_;
  std::string program_ = dir_ / "vynctl";
  logtest::FatalKeepsRunning keep_running_;
  logtest::RecordingLogger log_;
};

TEST_F(SelfupdateTest, AnUnofficialBranchContactsNoServer) {
  EXPECT_THAT(Run({"2.0.0", "unknown", "c-old", kBuildDate}),
              ElementsAreArray({"INFO You are not using an official vynctl build. Not proceeding "
                                "with the update"}));
  EXPECT_EQ(server_.requests(), 0);
  ExpectUntouched();
}

TEST_F(SelfupdateTest, DecidesFromCommitThenDate) {
  // 22:22:41+01:00 is 21:22:41Z, so the two dates are equal as instants though their texts differ.
  // From 20 December 19:19:36 to 21 December 21:22:41 is 24h + 2h3m5s = 26h3m5s. The long duration
  // is the largest count of nanoseconds in a signed 64-bit integer: without a date on the server
  // the difference is far greater and stops at that limit. The CR LF case reaches it too, which
  // shows that its date was not read either; otherwise the dates would be equal.
  struct Case {
    const char* name;
    std::string info;
    std::vector<std::string> lines;
  } cases[] = {
      {"equal commits win over dates", "commit c-old\ndate 2027-01-01T00:00:00Z\n",
       {"INFO The git commit of the build on the server is the same as yours",
        "INFO Not proceeding with the update"}},
      {"the same date is the latest", "commit c-new\ndate 2026-12-21T22:22:41+01:00\n",
       {"INFO You have the latest version of vynctl", "INFO Nothing to update"}},
      {"a newer build stays", "commit c-new\ndate 2026-12-20T19:19:36Z\n",
       {"INFO Your build is 26h3m5s newer than the build on the server",
        "INFO Not proceeding with the update"}},
      {"no date on the server", "commit c-new\n",
       {"INFO Your build is 2562047h47m16.854775807s newer than the build on the server",
        "INFO Not proceeding with the update"}},
      {"a CR LF commit never matches", "commit c-old\r\ndate 2026-12-21T21:22:41Z\r\n",
       {"INFO Your build is 2562047h47m16.854775807s newer than the build on the server",
        "INFO Not proceeding with the update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    // The server is shared by the cases, and each one overwrites the info of the case before.
    server_.Serve(kInfoPath, 200, c.info);
    Selfupdate(*log.logger, "vynctl",
               UpdateOptions{{"2.0.0", "main", "c-old", kBuildDate}, server_.store(), program_});
    EXPECT_THAT(log.recorder->Lines(), ElementsAreArray(c.lines));
    ExpectUntouched();
  }
}

TEST_F(SelfupdateTest, ReplacesTheProgramWithANewerBuild) {
  server_.Serve(kInfoPath, 200, "version 2.1.0\ncommit c-new\ndate 2026-12-22T23:25:46Z\n");
  // The commits differ and the store's date is later, so the run passes every check and logs each
  // stage once.
  EXPECT_THAT(Run(), ElementsAreArray({
                         "INFO The build on the server is 26h3m5s newer than yours",
                         "INFO Downloading the latest vynctl...",
                         "INFO Replacing local binary...",
                         "INFO Updated vynctl to the latest version",
                     }));
  EXPECT_EQ(ReadFileText(program_), "new program");
  // The previous program stays beside the new one after a successful update.
  EXPECT_EQ(ReadFileText(program_ + ".old"), "old program");
  EXPECT_FALSE(std::filesystem::exists(program_ + ".new"));
  // The new file takes the mode of the one it replaces, without which it might not be executable.
  EXPECT_EQ(std::filesystem::status(program_).permissions(), std::filesystem::perms(0750));
}

TEST_F(SelfupdateTest, AnUnreadableBuildDateStillUpdates) {
  server_.Serve(kInfoPath, 200, "commit c-new\ndate 2026-12-22T23:25:46Z\n");
  // An old ".old" and a stale ".new" are both replaced.
  WriteFileText(program_ + ".old", "older program");
  // Both leftovers hold other texts than the programs, so the checks below can tell a replaced
  // file from one that was left alone.
  WriteFileText(program_ + ".new", "stale");
  // The unknown commit does not stop the update, since only the branch decides whether a build is
  // official. The unreadable date skips the comparison, so no line tells how much newer the
  // store's build is.
  EXPECT_THAT(Run({"2.0.0", "main", "unknown", "unknown"}),
              ElementsAreArray({"INFO Downloading the latest vynctl...",
                                "INFO Replacing local binary...",
                                "INFO Updated vynctl to the latest version"}));
  EXPECT_EQ(ReadFileText(program_), "new program");
  EXPECT_EQ(ReadFileText(program_ + ".old"), "old program");
  EXPECT_FALSE(std::filesystem::exists(program_ + ".new"));
}

TEST_F(SelfupdateTest, AFailedDownloadLeavesTheProgramInPlace) {
  const std::string newer = "commit c-new\ndate 2026-12-22T23:25:46Z\n";
  // A well-formed digest of other bytes, so the case fails in the comparison and not because of
  // its form.
  const std::string wrong_sha = testing::Sha256Hex("another archive");

  // An empty error stands for the checksum case, whose full message holds two digests; the loop
  // then compares only its beginning.
  struct Case {
    const char* name;
    std::string info;
    int status;
    std::string archive;
    std::string error;
  } cases[] = {
      {"archive missing", newer, 404, "", "Status 404 was not OK"},
      {"not gzip", newer, 200, "<html>oops</html>", "gzip: invalid header"},
      {"member behind a directory", newer, 200,
       MakeTarGz({{"dist/" + ArchiveName("vynctl"), "new program"}}), "Not Found"},
      {"symbolic link", newer, 200,
       MakeTarGz({{ArchiveName("vynctl"), "/bin/sh", Member::kSymlink}}),
       "archive member " + ArchiveName("vynctl") + " is not a regular file"},
      {"checksum mismatch", newer + "sha256 " + wrong_sha + "\n", 200,
       MakeTarGz({{ArchiveName("vynctl"), "new program"}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    server_.Serve(kInfoPath, 200, c.info);
    server_.Serve(ArchivePath(), c.status, c.archive);
    Selfupdate(*log.logger, "vynctl",
               UpdateOptions{{"2.0.0", "main", "c-old", kBuildDate}, server_.store(), program_});
    auto lines = log.recorder->Lines();
    // The date comparison, the start of the download and the fatal line. The line "Replacing local
    // binary..." must not appear. ASSERT also guards the access to lines[2] below.
    ASSERT_EQ(lines.size(), 3u);
    std::string error = c.error.empty() ? "archive checksum" : c.error;
    EXPECT_TRUE(lines[2].starts_with("FATAL Could not download latest binary error=" + error))
        << lines[2];
    EXPECT_TRUE(!log.recorder->Fatal().empty());
    ExpectUntouched();
  }
}

// The archive from the fixture is valid, so the download succeeds in each block and the failure
// comes from the local step. The blocks share the directory and run in order from the earliest
// step to the latest.
TEST_F(SelfupdateTest, LocalFailuresAreFatalAndKeepTheProgram) {
  server_.Serve(kInfoPath, 200, "commit c-new\ndate 2026-12-22T23:25:46Z\n");
  BuildInfo build{"2.0.0", "main", "c-old", kBuildDate};
  {
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    // The error takes the place of the path. It is reported after the download, when the path is
    // first needed.
    Selfupdate(*log.logger, "vynctl",
               UpdateOptions{build, server_.store(), errors::New("no such program")});
    EXPECT_EQ(log.recorder->Lines().back(), "FATAL Could not get path to local binary error=no such program");
  }
  {
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    // The mode is read before anything is written, so a missing program fails at stat.
    Selfupdate(*log.logger, "vynctl", UpdateOptions{build, server_.store(), dir_ / "missing"});
    EXPECT_TRUE(log.recorder->Lines().back().starts_with("FATAL Could not stat local binary error=stat "))
        << log.recorder->Lines().back();
  }
  {
    // A ".new" that cannot be replaced: a directory with something in it.
    std::filesystem::create_directories(dir_ / "vynctl.new/inside");
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    Selfupdate(*log.logger, "vynctl", UpdateOptions{build, server_.store(), program_});
    // This line comes after the stat, so its presence shows that the failure lies in writing the
    // new file.
    EXPECT_EQ(log.recorder->Lines().end()[-2], "INFO Replacing local binary...");
    EXPECT_TRUE(
        log.recorder->Lines().back().starts_with("FATAL Could not write new binary to filesystem error="))
        << log.recorder->Lines().back();
    EXPECT_EQ(ReadFileText(program_), "old program");
    // Removed so that the next block can write its .new file and get as far as the rename.
    std::filesystem::remove_all(dir_ / "vynctl.new");
  }
  {
    // An ".old" that cannot be replaced stops the first rename.
    std::filesystem::create_directories(dir_ / "vynctl.old/inside");
    // A file cannot be renamed over a directory, so moving the program aside fails while the .new
    // file is already complete.
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    Selfupdate(*log.logger, "vynctl", UpdateOptions{build, server_.store(), program_});
    EXPECT_TRUE(log.recorder->Lines().back().starts_with("FATAL Could not rename binary error=rename "))
        << log.recorder->Lines().back();
    EXPECT_EQ(ReadFileText(program_), "old program");
    // ExpectUntouched does not fit here, because the .old directory made above still exists. The
    // .new file must be gone all the same.
    EXPECT_FALSE(std::filesystem::exists(program_ + ".new"));
  }
}

TEST_F(SelfupdateTest, AFailedSecondRenamePutsTheProgramBack) {
  server_.Serve(kInfoPath, 200, "commit c-new\ndate 2026-12-22T23:25:46Z\n");
  UpdateOptions options{{"2.0.0", "main", "c-old", kBuildDate}, server_.store(), program_};
  int renames = 0;
  // The first call moves the program to .old, the second would put .new in its place and is
  // refused, the third moves .old back. Calls other than the second do a real rename, so the state
  // on disk is genuine.
  options.rename = [&](const std::string& from, const std::string& to) {
    if (++renames == 2) return errors::New("rename refused");
    return Rename(from, to);
  };
  Selfupdate(*log_.logger, "vynctl", options);
  EXPECT_EQ(log_.recorder->Lines().back(), "FATAL Could not rename binary error=rename refused");
  // Without the third call the program would be missing from its path.
  EXPECT_EQ(renames, 3);
  ExpectUntouched();
}

TEST_F(SelfupdateTest, AnUnreachableStoreIsFatal) {
  // The fixture serves no info text, so the lookup gets a 404. The update stops there with a
  // single line, before any download.
  EXPECT_THAT(Run(), ElementsAreArray({"FATAL Could not get version information from the server "
                                       "error=Status 404 was not OK"}));
  EXPECT_TRUE(!log_.recorder->Fatal().empty());
  ExpectUntouched();
}

}  // namespace
}  // namespace vyn::version
