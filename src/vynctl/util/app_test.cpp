/*
 * Checks how the selected application is resolved and stored, against a real file in a temporary
 * data directory. The fixture points the global settings at that directory and clears the two
 * overriding ones, so a test starts from the file alone. Fatal lines are recorded rather than
 * ending the process, and the tests assert on that text.
 */
#include "vynctl/util/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vynctl/util/settings.h"
#include "common/log/logtest/recorder.h"

namespace vyn::util {
namespace {

namespace fs = std::filesystem;

class AppFileTest : public ::testing::Test {
 protected:
  // The process ID keeps test processes running at once out of each other's directory; clearing
  // first removes what an earlier process with the same ID may have left.
  AppFileTest() : dir_(fs::path(::testing::TempDir()) / ("app_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Global().Set(setting::kData, Value::Text(dir_.string()));
    // Settings are global and outlive a test, so values set by one must be emptied here before the
    // next.
    Global().Set(setting::kAppID, Value::Text(""));
    Global().Set(setting::kAppEUI, Value::Text(""));
  }
  ~AppFileTest() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the content is written out when
  // Write returns.
  void Write(const std::string& content) { std::ofstream(dir_ / "app") << content; }
  std::string Read() {
    std::ifstream in(dir_ / "app");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The first fatal line with its fields; empty when there was none.
  std::string Fatal() const { return log_.recorder->Fatal(); }

  fs::path dir_;
  logtest::FatalKeepsRunning keep_running_;
  logtest::RecordingLogger log_;
  // Declared after log_, from which it is initialised.
  log::Interface& logger_ = *log_.logger;
};

TEST_F(AppFileTest, SetAppWritesSortedKeysAndKeepsOthers) {
  Write("zeta: keep me\nid: old\n");
  SetApp(logger_, "test", *types::ParseAppEUI("70B3D57EF0000024"));
  EXPECT_EQ(Fatal(), "");
  EXPECT_EQ(Read(), "eui: 70B3D57EF0000024\nid: test\nzeta: keep me\n");
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "app").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644);
  EXPECT_EQ(GetAppID(logger_), "test");
  EXPECT_EQ(GetAppEUI(logger_).String(), "70B3D57EF0000024");
}

TEST_F(AppFileTest, TextThatLooksLikeANumberStaysText) {
  SetApp(logger_, "123", types::AppEUI());
  // The quotes matter: a bare 123 would come back as a number, which the getter refuses.
  EXPECT_EQ(Read(), "eui: \"\"\nid: \"123\"\n");
  EXPECT_EQ(GetAppID(logger_), "123");
  EXPECT_EQ(Fatal(), "");
  // The all-zero EUI is stored empty, which then reads as missing.
  GetAppEUI(logger_);
  EXPECT_EQ(Fatal(),
            "Missing AppEUI. You should select an application to use with \"vynctl applications select\"");
}

TEST_F(AppFileTest, SettingsWinOverTheFile) {
  Write("id: from-file\neui: 70B3D57EF0000024\n");
  Global().Set(setting::kAppID, Value::Text("from-setting"));
  Global().Set(setting::kAppEUI, Value::Text("0102030405060708"));
  EXPECT_EQ(GetAppID(logger_), "from-setting");
  EXPECT_EQ(GetAppEUI(logger_).String(), "0102030405060708");
}

TEST_F(AppFileTest, FatalLines) {
  struct Case {
    const char* file;  // nullptr: no file
    bool eui;
    std::string want;
  };
  const std::string missing_id =
      "Missing Application ID. You should select an application to use with \"vynctl applications select\"";
  // Unreadable YAML and non-text values give the same line as a missing file.
  const std::vector<Case> cases = {
      {nullptr, false, "Invalid appID in config file."},
      {"id: 12\n", false, "Invalid appID in config file."},
      {"id: [a]\n", false, "Invalid appID in config file."},
      {"not: [valid yaml\n", false, "Invalid appID in config file."},
      {"id: \"\"\n", false, missing_id},
      {"id: Bad_ID\n", false, "Application ID not valid: has wrong format. IDs can contain lowercase letters, numbers, dashes and underscores and should have a maximum length of 36"},
      {nullptr, true, "Invalid AppEUI in config file"},
      {"eui: true\n", true, "Invalid AppEUI in config file"},
      {"eui: 01zz\n", true, "Invalid AppEUI error="},
      {"eui: 0102\n", true, "Invalid AppEUI in config file"},  // an octal number to YAML
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    fs::remove(dir_ / "app");
    if (c.file) Write(c.file);
    // A recorder of its own for each row, since Fatal() returns the first fatal line.
    logtest::RecordingLogger log;
    if (c.eui) {
      GetAppEUI(*log.logger);
    } else {
      GetAppID(*log.logger);
    }
    // Compared as a prefix, so the parse error after "error=" is left open.
    EXPECT_EQ(log.recorder->Fatal().substr(0, c.want.size()), c.want);
  }
}

TEST_F(AppFileTest, SetAppFailsWithoutDataDirectory) {
  // This directory is never created, so the write fails.
  Global().Set(setting::kData, Value::Text((dir_ / "missing").string()));
  SetApp(logger_, "test", types::AppEUI());
  EXPECT_EQ(Fatal().rfind("Could not save app preference error=Could not write configuration file: ", 0), 0u)
      << Fatal();
}

}  // namespace
}  // namespace vyn::util
