/*
 * Builds gzip data in memory with libarchive, whose output callbacks append to a string. The tar
 * and plain gzip builders share one writer and differ in the format and in the callback that adds
 * entries. Checksums are computed separately with OpenSSL.
 */
#include "utils/version/testing/tar_gz.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace vyn::testing {
namespace {

int Open(struct archive*, void* client) { return client ? ARCHIVE_OK : ARCHIVE_FATAL; }
la_ssize_t Write(struct archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  // Returning the full length tells libarchive that the whole buffer was consumed.
  return la_ssize_t(length);
}
int Close(struct archive*, void*) { return ARCHIVE_OK; }

// Runs `fill` on a gzip writer of the given format and returns the bytes.
template <class F>
std::string WriteArchive(bool raw, F fill) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  if (raw) {
    archive_write_set_format_raw(a);
  } else {
    archive_write_set_format_pax_restricted(a);
  }
  // A last block size of 1 turns off padding, so no filler follows the gzip data.
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &out, Open, Write, Close) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  fill(a);
  // Closing writes the archive's end and flushes the compressor into `out`, so it has to come
  // before `out` is returned.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

}  // namespace

std::string MakeTarGz(const std::vector<Member>& members) {
  return WriteArchive(false, [&](struct archive* a) {
    for (const Member& m : members) {
      struct archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, m.name.c_str());
      // A fixed time keeps the entry's header independent of when the test runs.
      archive_entry_set_mtime(e, 1700000000, 0);
      switch (m.kind) {
        case Member::kFile:
          archive_entry_set_filetype(e, AE_IFREG);
          archive_entry_set_perm(e, 0755);
          // Tar stores the size in the header ahead of the data, so it must be set before
          // `archive_write_header`.
          archive_entry_set_size(e, la_int64_t(m.content.size()));
          break;
        case Member::kDirectory:
          archive_entry_set_filetype(e, AE_IFDIR);
          archive_entry_set_perm(e, 0755);
          break;
        case Member::kSymlink:
          archive_entry_set_filetype(e, AE_IFLNK);
          archive_entry_set_symlink(e, m.content.c_str());
          break;
        case Member::kHardlink:
          archive_entry_set_filetype(e, AE_IFREG);
          archive_entry_set_hardlink(e, m.content.c_str());
          // A hard link carries only its target's name, so no data follows and the size is zero.
          archive_entry_set_size(e, 0);
          break;
      }
      archive_write_header(a, e);
      // For links `content` is the target and is already in the header; writing it as data too
      // would be wrong.
      if (m.kind == Member::kFile && !m.content.empty()) {
        archive_write_data(a, m.content.data(), m.content.size());
      }
      archive_entry_free(e);
    }
  });
}

std::string Gzip(const std::string& data) {
  // The raw format writes the data of a single regular file and no header, so the name "data" does
  // not reach the output.
  return WriteArchive(true, [&](struct archive* a) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "data");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_size(e, la_int64_t(data.size()));
    archive_write_header(a, e);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  });
}

std::string Sha256Hex(const std::string& data) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte gives two digits, high half first: 0xAF becomes "af", and 32 bytes become 64
  // characters.
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace vyn::testing
