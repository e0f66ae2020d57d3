/*
 * Formats a log entry as one console line and writes it to a stream. Line builds the text from the
 * entry and the fixed colour flag, so it needs no lock; HandleLog takes the lock only to write and
 * flush the finished text. New settles the colour flag once from the environment lookup.
 */
#include "common/handlers/cli/handler.h"

#include <array>
#include <cstdlib>

#include "common/format/escape.h"
#include "common/format/format.h"

namespace vyn::cli {
namespace {

struct LevelStyle {
  std::string_view name;
  int color;
};
// Indexed by the level number, Debug 0 to Fatal 4.
constexpr std::array<LevelStyle, 5> kLevels{{
    {"DEBUG", 90},
    {"INFO", 34},
    {"WARN", 33},
    {"ERROR", 31},
    {"FATAL", 31},
}};
constexpr std::array<std::string_view, 2> kColorTermSubstrings{"color", "xterm"};

constexpr size_t kLevelWidth = 6;
constexpr size_t kMessageWidth = 40;

std::string Colored(int color, std::string_view text) {
  return "\x1b[" + std::to_string(color) + "m" + std::string(text) + "\x1b[0m";
}

}  // namespace

// The copy into a std::string supplies the terminating zero that getenv needs and a string_view
// does not promise.
std::string ProcessEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

bool UseColorFor(const EnvLookup& env) {
  if (!env("COLORTERM").empty()) return true;
  std::string term = env("TERM");
  for (std::string_view part : kColorTermSubstrings) {
    if (term.find(part) != std::string::npos) return true;
  }
  return false;
}

Handler::Handler(std::ostream& writer, bool use_color) : writer_(writer), use_color_(use_color) {}

std::shared_ptr<Handler> Handler::New(std::ostream& writer, const EnvLookup& env) {
  return std::make_shared<Handler>(writer, UseColorFor(env));
}

std::string Handler::Line(const log::Entry& entry) const {
  auto index = static_cast<size_t>(entry.level);
  // A level outside the table gets the INFO style; a negative one turns into a huge size_t and
  // lands here too.
  LevelStyle style = index < kLevels.size() ? kLevels[index] : kLevels[1];

  // std::min keeps the unsigned subtraction from wrapping for a name over 6 characters; "INFO"
  // gets 6 - 4 = 2 blanks.
  std::string level(kLevelWidth - std::min(kLevelWidth, style.name.size()), ' ');
  level += style.name;
  std::string line = use_color_ ? Colored(style.color, level) : level;
  line += ' ';
  // Messages and values carry texts of servers and files (error texts,
  // IDs echoed back): their control characters are shown escaped.
  const std::string message = format::EscapeControlCharacters(entry.message);
  line += message;
  // Measured after escaping, because the escaped text is what fills the columns.
  size_t width = format::RuneCount(message);
  if (width < kMessageWidth) line.append(kMessageWidth - width, ' ');

  // log::Fields is ordered by name byte by byte already.
  for (const auto& [name, value] : entry.fields) {
    line += ' ';
    const std::string safe_name = format::EscapeControlCharacters(name);
    line += use_color_ ? Colored(style.color, safe_name) : safe_name;
    line += '=';
    line += format::EscapeControlCharacters(format::Render(value));
  }
  line += '\n';
  return line;
}

void Handler::HandleLog(const log::Entry& entry) {
  std::string line = Line(entry);
  std::lock_guard<std::mutex> lock(mu_);
  // A stream in a failed state refuses further writes, so the state left by an earlier failure is
  // cleared first.
  writer_.clear();
  writer_.write(line.data(), static_cast<std::streamsize>(line.size()));
  writer_.flush();
}

}  // namespace vyn::cli
