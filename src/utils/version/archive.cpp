/*
 * Unpacks one named file from a gzip-compressed tar in memory. ReadMember checks the gzip
 * signature, lets libarchive step through the headers and hands the first entry of the wanted name
 * to ReadData, which collects its bytes under a size cap. Both work on the same reader, whose
 * position moves with each call, so the data has to be read before the next header.
 */
#include "utils/version/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "common/format/format.h"

namespace vyn::version {
namespace {

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

errors::Error ArchiveError(struct archive* a) {
  // libarchive gives null when it has recorded no message, hence the fallback text.
  const char* text = archive_error_string(a);
  return errors::New(text ? text : "could not read the archive");
}

Result<std::string> ReadData(struct archive* a, const std::string& name, size_t max_size) {
  auto too_large = [&] {
    return errors::New(format::Sprintf("archive member %s is larger than %d bytes", name, max_size));
  };
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n < 0) return ArchiveError(a);
    // The content never grows past max_size, so the subtraction cannot wrap. With a cap of 1048575
    // and full 65536-byte reads, 15 reads leave room for 65535 bytes and the 16th is refused
    // before it is stored.
    if (n == 0) return content;
    // A small archive may unpack to far more than it is.
    if (size_t(n) > max_size - content.size()) return too_large();
    content.append(buffer, size_t(n));
  }
}

}  // namespace

const errors::Error& ErrNotFound() {
  // A single static object gives every caller the same error to compare with.
  static const errors::Error err = errors::New("Not Found");
  return err;
}

Result<std::string> ReadMember(std::string_view data, const std::string& name, size_t max_size) {
  // Only gzip is accepted: libarchive would otherwise read a plain tar too.
  if (data.size() < 2 || uint8_t(data[0]) != 0x1f || uint8_t(data[1]) != 0x8b) {
    return errors::New("gzip: invalid header");
  }
  // Frees the reader on each return path below; the deleter does not run for a null pointer.
  std::unique_ptr<struct archive, ArchiveDeleter> owner(archive_read_new());
  struct archive* a = owner.get();
  if (!a) return errors::New("could not start the archive reader");
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  // libarchive reads from the caller's bytes without copying them, so `data` must stay valid until
  // the reader is freed on return.
  if (archive_read_open_memory(a, data.data(), data.size()) != ARCHIVE_OK) return ArchiveError(a);

  for (;;) {
    struct archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a, &entry);
    if (rc == ARCHIVE_EOF) return ErrNotFound();
    // ARCHIVE_WARN still delivers a usable entry; only the codes below it, ARCHIVE_FAILED and
    // ARCHIVE_FATAL, end the walk.
    if (rc < ARCHIVE_WARN) return ArchiveError(a);
    const char* path = archive_entry_pathname(entry);
    if (!path || name != path) continue;  // the reader skips the member's data

    // A hard link is a regular entry without data of its own.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      return errors::New(format::Sprintf("archive member %s is not a regular file", name));
    }
    // The first entry of the name decides: if it is broken, too large or empty, the call fails and
    // later entries are not tried.
    auto content = ReadData(a, name, max_size);
    if (!content.ok()) return content.error();
    if (content->empty()) return errors::New(format::Sprintf("archive member %s is empty", name));
    return content;
  }
}

}  // namespace vyn::version
