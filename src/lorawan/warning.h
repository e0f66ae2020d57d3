// Where the frame codec reports a MAC command that it skips.
//
// A MAC command that does not decode inside FOpts or a port-0 payload does
// not fail the frame: the codec writes one warning line and stops reading
// commands. By default the line goes to standard error with the local date
// and time in front ("2006/01/02 15:04:05 warning: ..."); tests and callers
// that want the line elsewhere install their own sink.
//
//   std::vector<std::string> seen;
//   WarningSink previous = SetWarningSink([&](std::string_view m) { seen.emplace_back(m); });
//   ...
//   SetWarningSink(previous);
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace vyn::lorawan {

// Receives the warning text without the date and time.
using WarningSink = std::function<void(std::string_view message)>;

// Installs `sink` for the whole process and returns the one it replaces; an
// empty sink restores the default (standard error).
WarningSink SetWarningSink(WarningSink sink);

// Hands `message` to the installed sink.
void Warn(std::string_view message);

// The default sink's line: "YYYY/MM/DD hh:mm:ss " + message + "\n".
std::string StandardErrorLine(const std::tm& local, std::string_view message);

}  // namespace vyn::lorawan
