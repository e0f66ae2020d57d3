/*
 * Runs the release client against test servers and checks what it returns, the exact text of its
 * errors and how many requests reached the server. A test first sets the answer for a path, then
 * calls GetLatestInfo or GetLatest with the store that the server hands out, which carries its
 * host and certificate file. Setting a path again replaces its answer, and the request count runs
 * on through a test, so the order of the steps matters.
 */
#include "utils/version/release.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/format/format.h"
#include "utils/version/archive.h"
#include "utils/version/testing/tar_gz.h"
#include "utils/version/testing/release_store.h"

namespace vyn::version {
namespace {

using testing::MakeTarGz;
using testing::Sha256Hex;
using testing::ReleaseStore;
using testing::SilentServer;

// Both paths name the branch main; a path that was not served is answered with 404, which several
// tests rely on.
std::string InfoPath() { return "/release/main/info"; }
std::string ArchivePath() { return "/release/main/" + ArchiveName("vynctl") + ".tar.gz"; }


// The first check holds on each platform but would also pass with wrong system names; the second
// pins the literal text where the platform is known.
TEST(ArchiveName, NamesProgramSystemAndProcessor) {
  EXPECT_EQ(ArchiveName("vynctl"), "vynctl-" + std::string(OSName()) + "-" + std::string(ArchName()));
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(ArchiveName("vynctl"), "vynctl-linux-amd64");
#endif
}

TEST(Store, DefaultsToTheNetworksOwnStore) {
  Store store;
  EXPECT_EQ(store.Address(), "releases.vynmesh.net/release");
  EXPECT_EQ(store.ca_file, "");
}

TEST(GetLatestInfo, ReadsTheInfoOfTheBranch) {
  ReleaseStore server;
  server.Serve(InfoPath(), 200, "version 2.1.0\ncommit abc\ndate 2026-12-21T21:22:41Z\n");
  auto info = GetLatestInfo(server.store(), "main");
  ASSERT_TRUE(info.ok()) << info.error().Text();
  EXPECT_EQ(info->Version, "2.1.0");
  EXPECT_EQ(info->Commit, "abc");
  EXPECT_EQ(info->Date, *ParseRFC3339("2026-12-21T21:22:41Z"));

  // Nothing is served for this branch, so the 404 shows that the branch is part of the path asked
  // for.
  auto other = GetLatestInfo(server.store(), "develop");
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().Text(), "Status 404 was not OK");
}

TEST(GetLatestInfo, AnyStatusButOKFails) {
  ReleaseStore server;
  // 201 and 204 are successes in HTTP, yet they fail here too: the client compares with 200 and
  // not with the 2xx range.
  for (int status : {201, 204, 403, 500}) {
    SCOPED_TRACE(status);
    server.Serve(InfoPath(), status, "commit abc\n");
    auto info = GetLatestInfo(server.store(), "main");
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().Text(), format::Sprintf("Status %d was not OK", status));
  }
}

TEST(GetLatestInfo, TrustsOnlyVerifiedCertificates) {
  ReleaseStore server;
  server.Serve(InfoPath(), 200, "commit abc\n");
  ReleaseStore other;  // a certificate of its own, not trusted for `server`
  // The first store leaves the choice to the system's certificates, the second names a file that
  // holds a different server's certificate. Neither vouches for this server.
  for (const Store& store : {Store{server.host(), ""}, Store{server.host(), other.ca_file()}}) {
    SCOPED_TRACE(store.ca_file);
    auto info = GetLatestInfo(store, "main");
    ASSERT_FALSE(info.ok());
    EXPECT_TRUE(info.error().Text().starts_with("Get \"https://" + server.host() + "/release/main/info\": "))
        << info.error().Text();
  }
  // The connection is given up during the TLS handshake, before an HTTP request is sent, so the
  // server counts none.
  EXPECT_EQ(server.requests(), 0);
}

TEST(GetLatestInfo, FollowsRedirectsOverHTTPSOnly) {
  ReleaseStore server;
  server.Serve("/moved/info", 200, "commit abc\n");
  server.Redirect(InfoPath(), server.URL("/moved/info"));
  auto info = GetLatestInfo(server.store(), "main");
  ASSERT_TRUE(info.ok()) << info.error().Text();
  EXPECT_EQ(info->Commit, "abc");
  // One request for the info path and one for the place it moved to.
  EXPECT_EQ(server.requests(), 2);

  // Never to plain http, not even on the same host, and not without end.
  const std::string prefix = "Get \"" + server.URL(InfoPath()) + "\": ";
  server.Redirect(InfoPath(), "http://" + server.host() + "/moved/info");
  info = GetLatestInfo(server.store(), "main");
  ASSERT_FALSE(info.ok());
  EXPECT_TRUE(info.error().Text().starts_with(prefix)) << info.error().Text();
  // Only the info path was asked again, 2 + 1 = 3. The plain http target is refused before a
  // request goes out.
  EXPECT_EQ(server.requests(), 3);

  // The path now redirects to itself, a loop that ends only through the limit.
  server.Redirect(InfoPath(), server.URL(InfoPath()));
  info = GetLatestInfo(server.store(), "main");
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().Text(), prefix + "Maximum (10) redirects followed");
  // The first request and the 10 redirects followed make 11, on top of the 3 counted before.
  EXPECT_EQ(server.requests(), 3 + 11);
}

TEST(GetLatestInfo, ReportsTransportErrors) {
  Store store;
  {
    // The server lives only in this block. The store keeps its host, where nothing answers once
    // the block ends.
    ReleaseStore gone;
    store = gone.store();
  }
  // Only the start of the message is compared, since the reason after it comes from the transport
  // and may differ between systems.
  auto info = GetLatestInfo(store, "main");
  ASSERT_FALSE(info.ok());
  EXPECT_TRUE(info.error().Text().starts_with("Get \"https://")) << info.error().Text();
}

TEST(GetLatest, ReturnsTheProgramFromTheArchive) {
  ReleaseStore server;
  std::string archive = MakeTarGz({{ArchiveName("vynctl"), "new program"}});
  server.Serve(ArchivePath(), 200, archive);
  // The empty checksum skips the comparison, the other one has to match; both must lead to the
  // same program.
  for (const std::string& sha : {std::string(), Sha256Hex(archive)}) {
    SCOPED_TRACE(sha);
    auto program = GetLatest(server.store(), "main", "vynctl", sha);
    ASSERT_TRUE(program.ok()) << program.error().Text();
    EXPECT_EQ(*program, "new program");
  }
  std::string upper = Sha256Hex(archive);
  // The cast matters: toupper is undefined for a negative char.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(GetLatest(server.store(), "main", "vynctl", upper).ok());
}

TEST(GetLatest, RefusesWhatIsNotTheExpectedArchive) {
  ReleaseStore server;
  std::string archive = MakeTarGz({{ArchiveName("vynctl"), "new program"}});
  std::string wrong = Sha256Hex("something else");

  // This has to run before the first Serve, while the archive path still answers 404.
  auto missing = GetLatest(server.store(), "main", "vynctl");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "Status 404 was not OK");

  // An error page that happens to hold a valid archive is still an error.
  server.Serve(ArchivePath(), 500, archive);
  EXPECT_EQ(GetLatest(server.store(), "main", "vynctl").error().Text(), "Status 500 was not OK");

  server.Serve(ArchivePath(), 200, archive);
  auto mismatch = GetLatest(server.store(), "main", "vynctl", wrong);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().Text(),
            "archive checksum " + Sha256Hex(archive) + " does not match " + wrong);
  // A checksum is not checked for being hexadecimal. It is compared as text, so a malformed one
  // fails as a mismatch.
  EXPECT_FALSE(GetLatest(server.store(), "main", "vynctl", "not hex").ok());

  server.Serve(ArchivePath(), 200, "not a gzip stream");
  EXPECT_EQ(GetLatest(server.store(), "main", "vynctl").error().Text(), "gzip: invalid header");

  // The member lies under dist/, and a name with a directory in front does not count as the one
  // looked for.
  server.Serve(ArchivePath(), 200, MakeTarGz({{"dist/" + ArchiveName("vynctl"), "program"}}));
  EXPECT_EQ(GetLatest(server.store(), "main", "vynctl").error(), ErrNotFound());
}


// Waits and caps made small, so that the tests end at once.
Store Quick(Store store) {
  store.connect_timeout = std::chrono::milliseconds(300);
  store.stall_limit = std::chrono::seconds(1);
  return store;
}

// The wording depends on the phase in which the transport gives up, so either spelling is
// accepted.
bool IsTimeout(const std::string& text) {
  return text.find("timed out") != std::string::npos || text.find("timeout") != std::string::npos;
}

TEST(GetLatestInfo, ASilentServerEndsTheRequest) {
  SilentServer silent;
  ReleaseStore trusted;  // only for its certificate
  Store store = Quick(trusted.store());
  // The host is changed after the copy, so the store keeps the trusted server's certificate file
  // while it talks to the silent one.
  store.host = silent.host();
  auto info = GetLatestInfo(store, "main");
  ASSERT_FALSE(info.ok());
  EXPECT_TRUE(info.error().Text().starts_with("Get \"https://" + silent.host() + "/release/main/info\": "));
  EXPECT_TRUE(IsTimeout(info.error().Text())) << info.error().Text();
}

TEST(GetLatest, AStalledAnswerEndsTheRequest) {
  ReleaseStore server;
  server.Stall(InfoPath());
  server.Stall(ArchivePath());
  auto info = GetLatestInfo(Quick(server.store()), "main");
  ASSERT_FALSE(info.ok());
  // This is libcurl's text for a transfer below its speed limit. The connection itself succeeded,
  // so the stall limit ends the request and not the connect timeout.
  EXPECT_THAT(info.error().Text(), ::testing::HasSubstr("Operation too slow"));
  auto program = GetLatest(Quick(server.store()), "main", "vynctl");
  ASSERT_FALSE(program.ok());
  EXPECT_THAT(program.error().Text(), ::testing::HasSubstr("Operation too slow"));
}

TEST(GetLatest, AnswersPastTheirCapAreRefused) {
  ReleaseStore server;
  Store store = server.store();
  store.max_info_size = 64;
  store.max_archive_size = 1000;
  const std::string info_url = "https://" + server.host() + InfoPath();
  const std::string archive_url = "https://" + server.host() + ArchivePath();
  // With its length announced, and in chunks without one.
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with length");
    // The info is 11 + 100 + 1 = 112 bytes against a cap of 64, the archive 5000 against 1000. The
    // archive need not be valid gzip, because the cap fails the call before anything is unpacked.
    const std::string info = "commit abc\n" + std::string(100, '#') + "\n";
    const std::string archive(5000, 'x');
    // A chunked answer does not tell its size beforehand, so the cap has to be applied to the
    // bytes as they arrive.
    if (chunked) {
      server.ServeChunked(InfoPath(), info);
      server.ServeChunked(ArchivePath(), archive);
    } else {
      server.Serve(InfoPath(), 200, info);
      server.Serve(ArchivePath(), 200, archive);
    }
    EXPECT_EQ(GetLatestInfo(store, "main").error().Text(),
              "Get \"" + info_url + "\": the answer is larger than 64 bytes");
    EXPECT_EQ(GetLatest(store, "main", "vynctl").error().Text(),
              "Get \"" + archive_url + "\": the answer is larger than 1000 bytes");
  }
  // At the cap exactly, the answer is whole.
  server.Serve(InfoPath(), 200, "commit abc\n" + std::string(64 - 11, '#'));
  // The line "commit abc" with its newline has 11 bytes and the filler 53, together 64. One byte
  // more would be refused.
  EXPECT_TRUE(GetLatestInfo(store, "main").ok());
}

TEST(Store, WaitsAsTheAccountClientAndCapsFarAboveRealSizes) {
  Store store;
  EXPECT_EQ(store.connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(store.stall_limit, std::chrono::seconds(30));
  // Lower bounds instead of exact values, so the caps can be tuned without touching the test.
  EXPECT_GE(store.max_info_size, size_t(64) << 10);
  EXPECT_GE(store.max_archive_size, size_t(256) << 20);
}

}  // namespace
}  // namespace vyn::version
