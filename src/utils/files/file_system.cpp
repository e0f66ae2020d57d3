/*
 * Forwards each FileSystem method to the system call behind it, keeping its return value and
 * errno, and supplies the shared instance.
 */
#include "utils/files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vyn::files {

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
ssize_t FileSystem::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystem::Fsync(int fd) { return ::fsync(fd); }
int FileSystem::Close(int fd) { return ::close(fd); }
int FileSystem::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileSystem::Unlink(const char* path) { return ::unlink(path); }

FileSystem& RealFileSystem() {
  // Created on the first call and shared by all callers; the class has no data members, so they
  // share no state.
  static FileSystem system;
  return system;
}

}  // namespace vyn::files
