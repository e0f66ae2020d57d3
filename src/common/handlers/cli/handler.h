// The console handler: turns each finished log entry into one line on a
// console stream, the line the user sees of every command:
//
//     INFO Registered device                        AppID=test DevID=dev
//
// The level name right-aligned in 6 columns, a blank, the message padded to
// 40 characters (never cut), then " name=value" for each field in byte-wise
// name order, and a line feed. With colour the level name and the field
// names are wrapped in the level's escape colour. Control characters of the
// message, the names and the values are shown escaped (common/format/escape.h),
// so a server's text can neither drive the terminal nor break the line.
// Whole lines are written under one lock, so lines of different threads
// never interleave.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "common/log/log.h"

namespace vyn::cli {

// Reads an environment variable; the empty text when it is not set.
using EnvLookup = std::function<std::string(std::string_view name)>;

// The process environment.
std::string ProcessEnv(std::string_view name);

// Colour is on when COLORTERM is non-empty, or else when TERM contains
// "color" or "xterm".
bool UseColorFor(const EnvLookup& env);

class Handler : public log::Handler {
 public:
  // A handler on `writer`, which it does not own and which must outlive it.
  Handler(std::ostream& writer, bool use_color);

  // A handler whose colour is decided once, now, from `env`.
  static std::shared_ptr<Handler> New(std::ostream& writer, const EnvLookup& env = ProcessEnv);

  // Writes the entry's line. Write errors are ignored: the line is lost and
  // the next one is tried again.
  void HandleLog(const log::Entry& entry) override;

  bool UseColor() const { return use_color_; }

  // The line HandleLog writes for `entry`, line feed included.
  std::string Line(const log::Entry& entry) const;

 private:
  std::mutex mu_;
  std::ostream& writer_;
  const bool use_color_;
};

}  // namespace vyn::cli
