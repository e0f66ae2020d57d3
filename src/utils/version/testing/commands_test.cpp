// Black-box tests of `vynctl version` and `vynctl selfupdate`: the built
// program runs in a sandbox against a real HTTPS release store on 127.0.0.1
// that it trusts through the `release-ca-file` setting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>

#include "common/format/format.h"
#include "testing/harness/harness.h"
#include "utils/version/build_info.h"
#include "utils/version/release.h"
#include "utils/version/testing/release_store.h"
#include "utils/version/testing/tar_gz.h"

namespace vyn::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The test is built from the same build keys as the program it runs.
const version::BuildInfo& Keys() { return version::Build(); }

// The build date moved by `seconds`, in RFC 3339.
std::string DateFromBuild(int64_t seconds) {
  // The parsed date is dereferenced unchecked, so the build date has to be valid RFC 3339 text.
  // The callers are all `OfficialBuildTest` cases, which are skipped when the key is "unknown".
  auto built = version::ParseRFC3339(Keys().build_date);
  time_t t = time_t(built->unix_seconds + seconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}


// 93600 + 180 + 5 = 93785 seconds. Being longer than a day, it also shows that the commands print
// 26 hours rather than a day and two hours.
constexpr int64_t k26h3m5s = 26 * 3600 + 3 * 60 + 5;
// A shell script serves as the new program, so a test can run the replaced file and recognise it
// by what it prints.
const std::string kNewProgram = "#!/bin/sh\necho this is the new vynctl\n";

// One "unknown" key among the three is enough to make the build unofficial.
bool Official() {
  return Keys().git_branch != "unknown" && Keys().git_commit != "unknown" &&
         Keys().build_date != "unknown";
}

// Points the sandboxed program at the test's own store through environment variables. `server_` is
// declared before `box_`, so the store is up before the sandbox exists and is destroyed after it.
class VersionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.Env()["VYNCTL_RELEASE_HOST"] = server_.host();
    box_.Env()["VYNCTL_RELEASE_CA_FILE"] = server_.ca_file();
  }

  // Publishes the info text as "key value" lines, one per line. An empty `date` leaves the date
  // line out altogether, and `extra` is appended as it stands, so it must bring its own line end,
  // as in "sha256 <hex>\n".
  void ServeInfo(const std::string& commit, const std::string& date, const std::string& extra = "") {
    std::string text = "version 9.9.9\ncommit " + commit + "\n";
    if (!date.empty()) text += "date " + date + "\n";
    server_.Serve(InfoPath(), 200, text + extra);
  }
  std::string InfoPath() const { return "/release/" + Keys().git_branch + "/info"; }
  std::string ArchivePath() const {
    return "/release/" + Keys().git_branch + "/" + version::ArchiveName("vynctl") + ".tar.gz";
  }

  // A copy of the built program in the sandbox, which selfupdate may replace.
  std::string CopyProgram() {
    fs::create_directories(box_.Root() / "bin");
    fs::path copy = box_.Root() / "bin" / "vynctl";
    // `copy_file` without options fails when the target exists, so a test can call this once per
    // sandbox. Tests with several cases therefore make one copy before their loop.
    fs::copy_file(VynctlPath(), copy);
    // The mode is set explicitly, which gives the permission check after a selfupdate a known
    // starting value.
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
  }

  ReleaseStore server_;
  Sandbox box_;
};

// Built outside a git checkout (or on a detached one) the program is not an
// official build, and neither command asks the store anything.
class UnofficialBuildTest : public VersionCommandsTest {
 protected:
  void SetUp() override {
    // `GTEST_SKIP` returns from `SetUp` and keeps the test body from running. This fixture and
    // `OfficialBuildTest` test opposite conditions, so in a given build exactly one of them runs
    // its tests.
    if (Official()) GTEST_SKIP() << "this build has all its git keys";
    VersionCommandsTest::SetUp();
  }
};

TEST_F(UnofficialBuildTest, NeitherCommandContactsTheStore) {
  RunResult v = box_.Run({"version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_THAT(v.out, HasSubstr("This is not an official vynctl build"));
  EXPECT_THAT(v.out, HasSubstr("If you're building vynctl from source, you should use the Makefile"));
  // An unofficial build may still know its branch and lack only the commit or the date. The
  // selfupdate refusal is checked just for builds without a branch.
  if (Keys().git_branch == "unknown") {
    std::string program = CopyProgram();
    RunResult u = box_.RunProgram(program, {"selfupdate"});
    EXPECT_EQ(u.status, 0);
    EXPECT_THAT(u.out, HasSubstr("You are not using an official vynctl build. Not proceeding with "
                                 "the update"));
  }
  EXPECT_EQ(server_.requests(), 0);
}

// The rest needs a build with all its git keys, whose branch the store serves.
class OfficialBuildTest : public VersionCommandsTest {
 protected:
  void SetUp() override {
    if (!Official()) GTEST_SKIP() << "this build has no git keys";
    VersionCommandsTest::SetUp();
  }
};

TEST_F(OfficialBuildTest, VersionReportsTheKeysAndAnUpToDateBuild) {
  // The store's date is the year 2000 while its commit is the build's own, so the up-to-date
  // answer has to come from the equal commit and not from equal dates.
  ServeInfo(Keys().git_commit, "2000-01-01T00:00:00Z");
  // The surplus words check that extra arguments do not make the command fail.
  RunResult r = box_.Run({"version", "extra", "words"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Got build information"));
  EXPECT_THAT(r.out, HasSubstr("Branch=" + Keys().git_branch));
  EXPECT_THAT(r.out, HasSubstr("BuildDate=" + Keys().build_date));
  EXPECT_THAT(r.out, HasSubstr("Commit=" + Keys().git_commit));
  EXPECT_THAT(r.out, HasSubstr("Version=" + Keys().version));
  EXPECT_THAT(r.out, HasSubstr("This is an up-to-date vynctl build"));
}

TEST_F(OfficialBuildTest, VersionWarnsAndNeverFails) {
  // A positive offset puts the store's build ahead of this one: 93785 seconds later must print as
  // "26h3m5s newer". With no date line the store's date counts as the year 1, so that case ends in
  // the same message as a newer local build.
  struct Case {
    const char* name;
    int status;
    std::string date;
    std::string expected;
  } cases[] = {
      {"older build", 200, DateFromBuild(k26h3m5s), "The newest vynctl build is 26h3m5s newer."},
      {"newer build", 200, DateFromBuild(-k26h3m5s),
       "Your vynctl build is newer than the latest official one, which is fine if you're a "
       "developer"},
      {"no date", 200, "",
       "Your vynctl build is newer than the latest official one, which is fine if you're a "
       "developer"},
      {"no info", 404, "", "Could not get latest version information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The commit differs from the build's, which leaves the date to decide the message.
    ServeInfo("0000000000000000000000000000000000000000", c.date);
    // `ServeInfo` publishes with status 200, so the 404 case has to overwrite the same path
    // afterwards. Swapping the two calls would turn it into a successful answer.
    if (c.status != 200) server_.Serve(InfoPath(), c.status, "");
    RunResult r = box_.Run({"version"});
    // Even a failed lookup ends with status 0; the 404 shows up only as an error field in the
    // output.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.expected));
    if (c.status == 200) EXPECT_THAT(r.out, HasSubstr("This is not the latest official vynctl build"));
    else EXPECT_THAT(r.out, HasSubstr("error=Status 404 was not OK"));
  }
}

TEST_F(OfficialBuildTest, AnUntrustedStoreIsNeverBelieved) {
  ServeInfo(Keys().git_commit, "");
  // Without this setting the program has no reason to accept the store's self-signed certificate.
  // The served commit equals the build's, so a program that skipped verification would print
  // "up-to-date" and fail the test.
  box_.Env().erase("VYNCTL_RELEASE_CA_FILE");
  RunResult r = box_.Run({"version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Could not get latest version information"));
  EXPECT_THAT(r.out, Not(HasSubstr("up-to-date")));

  fs::path program = CopyProgram();
  std::string before = ReadFileText(program);
  RunResult u = box_.RunProgram(program, {"selfupdate"});
  // The same failure that is a mere warning for `version` ends `selfupdate` with status 1.
  EXPECT_EQ(u.status, 1);
  EXPECT_THAT(u.out, HasSubstr("Could not get version information from the server"));
  // The store counts a request as soon as its handler starts, so zero means that both commands
  // gave up on the connection before a request got through.
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_EQ(ReadFileText(program), before);
}

TEST_F(OfficialBuildTest, SelfupdateReplacesACopyOfTheProgram) {
  // README comes first, so the program must be found in the archive by its member name and not by
  // its position.
  std::string archive = MakeTarGz({{"README", "the latest vynctl"},
                                   {version::ArchiveName("vynctl"), kNewProgram}});
  ServeInfo("0000000000000000000000000000000000000000", DateFromBuild(k26h3m5s),
            "sha256 " + Sha256Hex(archive) + "\n");
  server_.Serve(ArchivePath(), 200, archive);
  std::string program = CopyProgram();
  std::string before = ReadFileText(program);

  RunResult r = box_.RunProgram(program, {"selfupdate", "ignored"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line : {"The build on the server is 26h3m5s newer than yours",
                           "Downloading the latest vynctl...", "Replacing local binary...",
                           "Updated vynctl to the latest version"}) {
    EXPECT_THAT(r.out, HasSubstr(line));
  }
  EXPECT_EQ(ReadFileText(program), kNewProgram);
  // The replaced program stays beside the new one as ".old", byte for byte, while the ".new" file
  // must be gone once the update is done.
  EXPECT_EQ(ReadFileText(program + ".old"), before);
  EXPECT_FALSE(fs::exists(program + ".new"));
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));

  // Running the path again proves that the new file is complete and executable, which comparing
  // its text alone would not.
  RunResult next = box_.RunProgram(program, {});
  EXPECT_EQ(next.out, "this is the new vynctl\n");
}

TEST_F(OfficialBuildTest, SelfupdateDecidesNotToUpdate) {
  // In the first case the store's date is later but the commit is the same, so the commit must win
  // over the date. The other two have a different commit and are decided by an offset of zero and
  // of minus 93785 seconds.
  struct Case {
    const char* name;
    std::string commit, date;
    std::vector<std::string> lines;
  } cases[] = {
      {"same commit", Keys().git_commit, DateFromBuild(k26h3m5s),
       {"The git commit of the build on the server is the same as yours",
        "Not proceeding with the update"}},
      {"same date", "0000000000000000000000000000000000000000", DateFromBuild(0),
       {"You have the latest version of vynctl", "Nothing to update"}},
      {"newer build", "0000000000000000000000000000000000000000", DateFromBuild(-k26h3m5s),
       {"Your build is 26h3m5s newer than the build on the server", "Not proceeding with the update"}},
  };
  // One copy serves all the cases because none may change it; the checks after the loop cover them
  // together.
  std::string program = CopyProgram();
  std::string before = ReadFileText(program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeInfo(c.commit, c.date);
    RunResult r = box_.RunProgram(program, {"selfupdate"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line));
    EXPECT_THAT(r.out, Not(HasSubstr("Downloading")));
  }
  EXPECT_EQ(ReadFileText(program), before);
  EXPECT_FALSE(fs::exists(program + ".old"));
}

TEST_F(OfficialBuildTest, SelfupdateFailuresAreFatalAndKeepTheProgram) {
  std::string good = MakeTarGz({{version::ArchiveName("vynctl"), kNewProgram}});
  // Each row gets past the version check, since the store's build is 26h3m5s newer, and then
  // breaks at a different stage: fetching, decompressing, picking the member, or comparing the
  // checksum. The link row uses the expected member name, so only its type can be the reason for
  // refusal.
  struct Case {
    const char* name;
    int status;
    std::string archive, sha256, error;
  } cases[] = {
      {"archive missing", 404, "", "", "error=Status 404 was not OK"},
      {"not gzip", 200, "<html>not here</html>", "", "error=gzip: invalid header"},
      {"symbolic link", 200,
       MakeTarGz({{version::ArchiveName("vynctl"), "/bin/sh", Member::kSymlink}}), "",
       "is not a regular file"},
      {"checksum mismatch", 200, good, Sha256Hex("another archive"), "error=archive checksum"},
  };
  std::string program = CopyProgram();
  std::string before = ReadFileText(program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty `sha256` leaves the checksum line out, so the first three rows fail for their own
    // reason and not for a mismatch.
    ServeInfo("0000000000000000000000000000000000000000", DateFromBuild(k26h3m5s),
              c.sha256.empty() ? "" : "sha256 " + c.sha256 + "\n");
    server_.Serve(ArchivePath(), c.status, c.archive);
    RunResult r = box_.RunProgram(program, {"selfupdate"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Could not download latest binary"));
    EXPECT_THAT(r.out, HasSubstr(c.error));
    // Checked inside the loop, because the next case starts from the same copy and the trace then
    // names the case that damaged it.
    EXPECT_EQ(ReadFileText(program), before);
    EXPECT_FALSE(fs::exists(program + ".old"));
    EXPECT_FALSE(fs::exists(program + ".new"));
  }
}

}  // namespace
}  // namespace vyn::testing
