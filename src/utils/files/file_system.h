// The few system calls that the atomic writer makes, behind one small
// interface so that tests can make any one of them fail.
//
// `RealFileSystem()` passes every call straight to the system. A test
// derives from `FileSystem`, overrides the call it wants to fail and leaves
// the rest to the base class, which also makes the real calls.
#pragma once

#include <sys/types.h>

namespace vyn::files {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Each returns what the system call of the same name returns and leaves
  // the reason in errno.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Fchmod(int fd, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
};

// The process's file system.
FileSystem& RealFileSystem();

}  // namespace vyn::files
