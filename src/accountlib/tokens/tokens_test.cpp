#include "accountlib/tokens/tokens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "accountlib/tokens/file_store.h"
#include "testing/accountserver/accountserver.h"
#include "utils/files/read_file.h"

namespace vyn::tokens {
namespace {

using testing::AccountServer;
using testing::Reply;

const time::Instant kNow = time::Instant::FromUnix(1800000000, 500000000);  // 2027-01-15T08:00:00.5Z

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    char tmpl[] = "/tmp/vyn-tokens-XXXXXX";
    dir = mkdtemp(tmpl);
    file = dir + "/server.derived-tokens";
    accountutil::SetClock(clock);
  }
  void TearDown() override {
    accountutil::SetClock(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string Content() { return **files::ReadFileIfExists(file); }
  void Write(const std::string& s) { std::ofstream(file, std::ios::binary) << s; }
  mode_t Mode() {
    struct stat st;
    stat(file.c_str(), &st);
    return st.st_mode & 0777;
  }

  std::shared_ptr<accountutil::FakeClock> clock = std::make_shared<accountutil::FakeClock>(kNow);
  std::string dir, file;
};

TEST_F(FileStoreTest, SetWritesOneCompactLinePerScope) {
  auto store = FileStore(file);
  ASSERT_FALSE(store->Set("full", {"apps:a", "apps:b"}, "s1", std::chrono::hours(1)));
  EXPECT_EQ(Content(),
            "{\"parent_token\":\"full\",\"scope\":\"apps:a\",\"token\":\"s1\",\"expires\":\"2027-01-15T09:00:00.5Z\"}\n"
            "{\"parent_token\":\"full\",\"scope\":\"apps:b\",\"token\":\"s1\",\"expires\":\"2027-01-15T09:00:00.5Z\"}");
  EXPECT_EQ(Mode(), 0600u);
  EXPECT_EQ(*store->Get("full", "apps:b"), "s1");
  EXPECT_EQ(*store->Get("full", "apps:B"), "");
  EXPECT_EQ(*store->Get("other", "apps:a"), "");
}

TEST_F(FileStoreTest, SetReplacesInPlaceAndDropsExpired) {
  Write("{\"parent_token\":\"p\",\"scope\":\"old\",\"token\":\"t0\",\"expires\":\"2027-01-15T08:00:00.5Z\"}\n"
        "\n"
        "{\"parent_token\":\"p\",\"scope\":\"apps:a\",\"token\":\"t1\",\"expires\":\"2027-01-15T08:30:00+01:00\"}\n"
        "{\"parent_token\":\"p\",\"scope\":\"apps:b\",\"token\":\"t2\",\"expires\":\"2027-01-15T08:30:00Z\"}\n");
  auto store = FileStore(file);
  // Exactly at its expiry an entry is gone; one hour ahead in +01:00 is past.
  EXPECT_EQ(*store->Get("p", "old"), "");
  EXPECT_EQ(*store->Get("p", "apps:a"), "");
  EXPECT_EQ(*store->Get("p", "apps:b"), "t2");
  ASSERT_FALSE(store->Set("p", {"apps:c"}, "t3", std::chrono::minutes(1)));
  ASSERT_FALSE(store->Set("p", {"apps:b"}, "t4", std::chrono::minutes(2)));
  EXPECT_EQ(Content(),
            "{\"parent_token\":\"p\",\"scope\":\"apps:b\",\"token\":\"t4\",\"expires\":\"2027-01-15T08:02:00.5Z\"}\n"
            "{\"parent_token\":\"p\",\"scope\":\"apps:c\",\"token\":\"t3\",\"expires\":\"2027-01-15T08:01:00.5Z\"}");
  clock->Advance(std::chrono::minutes(1));
  EXPECT_EQ(*store->Get("p", "apps:c"), "");
}

TEST_F(FileStoreTest, ExpiryIsWrittenInTheLocalZone) {
  setenv("TZ", "XYZ-02", 1);  // two hours east of UTC
  tzset();
  ASSERT_FALSE(FileStore(file)->Set("p", {"s"}, "t", std::chrono::hours(1)));
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(Content(), "{\"parent_token\":\"p\",\"scope\":\"s\",\"token\":\"t\",\"expires\":\"2027-01-15T11:00:00.5+02:00\"}");
  EXPECT_EQ(*FileStore(file)->Get("p", "s"), "t");
}

TEST_F(FileStoreTest, MalformedLineFailsEveryCallAndKeepsTheFile) {
  const std::string broken = "{\"parent_token\":\"p\",\"scope\":\"s\",\"token\":\"t\",\"expires\":\"2099-01-01T00:00:00Z\"}\nnot json";
  Write(broken);
  auto store = FileStore(file);
  EXPECT_FALSE(store->Get("p", "s").ok());
  EXPECT_TRUE(store->Set("p", {"x"}, "y", std::chrono::hours(1)));
  EXPECT_EQ(Content(), broken);
}

TEST_F(FileStoreTest, MissingFileIsEmptyAndLooseModesAreNotKept) {
  auto store = FileStore(file);
  EXPECT_EQ(*store->Get("p", "s"), "");
  Write("");
  chmod(file.c_str(), 0644);
  ASSERT_FALSE(store->Set("p", {"s"}, "t", std::chrono::hours(1)));
  EXPECT_EQ(Mode(), 0600u);
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(FileStoreTest, ManagerAsksTheServerOnceAndStoresForAnHour) {
  AccountServer server;
  server.On("POST", "/users/restrict-token", Reply::JSON(200, R"({"access_token":"scoped"})"));
  auto manager = HTTPManager(server.URL(), "full", FileStore(file));
  EXPECT_EQ(*manager->TokenForScope("apps:demo"), "scoped");
  EXPECT_EQ(*manager->TokenForScope("apps:demo"), "scoped");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "{\"scope\":[\"apps:demo\"]}\n");
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer full");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_THAT(Content(), ::testing::HasSubstr("\"expires\":\"2027-01-15T09:00:00.5Z\""));
  clock->Advance(std::chrono::hours(1));
  EXPECT_EQ(*manager->TokenForScope("apps:demo"), "scoped");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(RestrictScope, RefusalsAreHTTPErrors) {
  AccountServer server;
  server.On("POST", "/users/restrict-token",
            {Reply::Error(403, 403, "forbidden"), Reply::Text(403, "nope"), Reply::JSON(200, "[")});
  EXPECT_EQ(RestrictScope(server.URL(), "t", {"s"}).error().Text(), "forbidden");
  Result<std::string> plain = RestrictScope(server.URL(), "t", {"s"});
  ASSERT_NE(plain.error().As<HTTPError>(), nullptr);
  EXPECT_EQ(plain.error().Text(), "Forbidden");
  EXPECT_EQ(RestrictScope(server.URL(), "t", {"s"}).error().Text(), "unexpected EOF");
}

TEST(NullStore, KeepsNothing) {
  ASSERT_FALSE(NullStore()->Set("p", {"s"}, "t", std::chrono::hours(1)));
  EXPECT_EQ(*NullStore()->Get("p", "s"), "");
}

}  // namespace
}  // namespace vyn::tokens
