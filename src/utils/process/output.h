// The program's standard output: one buffer over file descriptor 1 that
// keeps the first failed write.
//
// Whether everything a run printed reached its reader cannot be read from
// std::cout afterwards: the console handler clears the stream's state before
// each line, and C stdio's error flag keeps no reason. So std::cout writes
// through an `OutputBuffer`, which remembers the first failure with its
// errno, drops everything after it (a later line must not follow a hole), and
// tells the end of the run what was lost and why:
//
//   process::InstallStandardOutput();                   // first thing in main
//   std::cout << table << std::flush;
//   if (errors::Error err = process::StandardOutputError()) ...
//   // "write standard output: No space left on device"
#pragma once

#include <cstddef>
#include <mutex>
#include <streambuf>
#include <string>

#include "utils/errors/errors.h"

namespace vyn::process {

// A stream buffer over a file descriptor it does not own. Every operation
// takes one lock, so threads may print through it at once; it has no put
// area of its own, so no character reaches it past that lock.
class OutputBuffer : public std::streambuf {
 public:
  static constexpr size_t kCapacity = 8192;

  // `name` names the descriptor in the error ("standard output");
  // `line_buffered` writes out at every line feed (for a terminal).
  OutputBuffer(int fd, std::string name, bool line_buffered);

  // Writes out what is buffered and returns the first failed write of the
  // buffer's life, or no error when every byte was taken.
  errors::Error Flush();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Appends, writing out as the capacity and the line mode require; false
  // once a write has failed. `mu_` is held.
  bool Put(const char* s, size_t n);
  // Writes `n` bytes to the descriptor, short writes and interruptions
  // retried; keeps the errno of a failure. `mu_` is held.
  bool WriteOut(const char* s, size_t n);

  std::mutex mu_;
  const int fd_;
  const std::string name_;
  const bool line_buffered_;
  std::string pending_;
  int failure_ = 0;  // the errno of the first failed write
};

// Makes std::cout write through an OutputBuffer over descriptor 1 (line
// buffered on a terminal). The buffer lives to the end of the process, so
// the streams' flush at exit still finds it. A closed descriptor 1 or 2 is
// first taken by /dev/null opened for reading, so that no file or socket
// opened later gets its number while writes to it still fail (EBADF). Call
// once, before any output and before anything is opened.
void InstallStandardOutput();

// Flushes standard output and returns its first failed write; no error when
// everything was taken or InstallStandardOutput was never called.
errors::Error StandardOutputError();

}  // namespace vyn::process
