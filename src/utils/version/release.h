// The client of the release store: a static HTTPS file server that publishes,
// per branch, an info text about the latest build and one gzip tar archive
// of the program per operating system and processor:
//
//   https://<host>/release/<branch>/info
//   https://<host>/release/<branch>/vynctl-linux-amd64.tar.gz
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "utils/errors/result.h"
#include "utils/version/info.h"

namespace vyn::version {

// The network's own release store.
inline constexpr std::string_view kDefaultReleaseHost = "releases.vynmesh.net";

struct Store {
  // Host name (and port, if any) of the store.
  std::string host = std::string(kDefaultReleaseHost);
  // A PEM file of the certificates to trust instead of the system's; empty
  // for the system's certificate store.
  std::string ca_file;
  // The waits of every request, as the account client's.
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  std::chrono::seconds stall_limit = std::chrono::seconds(30);
  // Caps far above the real sizes: the info text is a few lines, the
  // archive a few tens of MiB.
  size_t max_info_size = size_t(1) << 20;
  size_t max_archive_size = size_t(512) << 20;

  // The host followed by the path segment "release".
  std::string Address() const { return host + "/release"; }
};

// The names this build puts in its archive name ("linux", "amd64"; "windows",
// "386").
std::string_view OSName();
std::string_view ArchName();

// The archive (and member) name of program `name` for this platform:
// "vynctl-linux-amd64".
std::string ArchiveName(std::string_view name);

// Fetches and parses the info text of `branch`, over https only (also on
// redirects), with the server's certificate always verified: against the
// system's store, or the certificates of `ca_file`. Fails with
// "Get \"<url>\": <reason>" when no answer arrives (no connection, a refused
// certificate, a broken, stalled or timed-out transfer, more than 10
// redirects), with "Get \"<url>\": the answer is larger than <n> bytes" past
// `max_info_size`, or "Status %d was not OK" for any status but 200.
Result<Info> GetLatestInfo(const Store& store, const std::string& branch);

// Downloads the archive of program `name` for this platform from `branch`
// and returns its member (see `ReadMember`). When `sha256` is not empty the
// archive must have that SHA-256 (hexadecimal, either case). Fails with the
// transport error (also past the store's waits and `max_archive_size`), "Status %d was not OK" for any status but 200 (the body
// of an error page is never taken for an archive), "archive checksum %s does
// not match %s" for a different digest, or the errors of `ReadMember`.
Result<std::string> GetLatest(const Store& store, const std::string& branch,
                              const std::string& name, const std::string& sha256 = "");

}  // namespace vyn::version
