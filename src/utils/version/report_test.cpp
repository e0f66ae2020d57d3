/*
 * Compares the full list of log lines that ReportVersion writes with the expected ones, so an
 * extra, missing or reordered line fails a test. The info text comes from a ReleaseStore in the
 * test, and a recording logger keeps the lines as text with their level in front.
 */
#include "utils/version/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/log/logtest/recorder.h"
#include "utils/version/testing/release_store.h"

namespace vyn::version {
namespace {

using testing::ReleaseStore;
using ::testing::ElementsAreArray;

constexpr const char* kBuildDate = "2026-12-21T21:22:41Z";

// The recorded line lists the fields by name in alphabetical order, not in the order in which
// ReportVersion passes them.
std::string KeysLine(const BuildInfo& b) {
  return "INFO Got build information Branch=" + b.git_branch + " BuildDate=" + b.build_date +
         " Commit=" + b.git_commit + " Version=" + b.version;
}

TEST(ReportVersion, AnyUnknownKeyIsUnofficialAndContactsNoServer) {
  ReleaseStore server;
  // One key is unknown in each build while the others are valid, so each of the three conditions
  // is tested by itself.
  for (BuildInfo build : {BuildInfo{"2.0.0", "unknown", "c-old", kBuildDate},
                          BuildInfo{"2.0.0", "main", "unknown", kBuildDate},
                          BuildInfo{"2.0.0", "main", "c-old", "unknown"}}) {
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    ReportVersion(*log.logger, build, server.store());
    EXPECT_THAT(log.recorder->Lines(),
                ElementsAreArray(std::vector<std::string>{
                    KeysLine(build), "WARN This is not an official vynctl build",
                    "WARN If you're building vynctl from source, you should use the Makefile"}));
  }
  // The server has no info to give, but the count is what proves that none was asked for.
  EXPECT_EQ(server.requests(), 0);
}

TEST(ReportVersion, ComparesCommitThenDate) {
  const BuildInfo build{"2.0.0", "main", "c-old", kBuildDate};
  const std::string not_latest = "WARN This is not the latest official vynctl build";
  const std::string developer =
      "WARN Your vynctl build is newer than the latest official one, which is fine if you're a "
      "developer";
  // The lines leave out the keys line, which the loop puts in front. The older build is dated 21
  // December 21:22:41 and the store's 22 December 23:25:46, which is 24h + 2h3m5s = 26h3m5s. With
  // no date on the server, the build counts as the newer one.
  struct Case {
    const char* name;
    BuildInfo build;
    int status;
    std::string info;
    std::vector<std::string> lines;
  } cases[] = {
      {"equal commits win over dates", build, 200, "commit c-old\ndate 2027-01-01T00:00:00Z\n",
       {"INFO This is an up-to-date vynctl build"}},
      {"an older build", build, 200, "commit c-new\ndate 2026-12-22T23:25:46Z\n",
       {not_latest, "WARN The newest vynctl build is 26h3m5s newer."}},
      {"a newer build", build, 200, "commit c-new\ndate 2026-12-20T19:19:36Z\n",
       {not_latest, developer}},
      {"the same date", build, 200, "commit c-new\ndate 2026-12-21T21:22:41Z\n",
       {not_latest, developer}},
      {"no date on the server", build, 200, "version 2.1.0\ncommit c-new\n", {not_latest, developer}},
      {"an unreadable build date", {"2.0.0", "main", "c-old", "yesterday"}, 200, "commit c-new\n",
       {"WARN This vynctl contains invalid build information"}},
      {"info missing", build, 404, "",
       {"WARN Could not get latest version information error=Status 404 was not OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so no answer is left over from the case before.
    ReleaseStore server;
    server.Serve("/release/main/info", c.status, c.info);
    logtest::FatalKeepsRunning keep_running;
    logtest::RecordingLogger log;
    ReportVersion(*log.logger, c.build, server.store());
    std::vector<std::string> expected{KeysLine(c.build)};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_THAT(log.recorder->Lines(), ElementsAreArray(expected));
    // Even the failed lookup and the unreadable date must stay warnings and leave no fatal line.
    EXPECT_FALSE(!log.recorder->Fatal().empty());
  }
}

}  // namespace
}  // namespace vyn::version
