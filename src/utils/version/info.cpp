#include "utils/version/info.h"

namespace vyn::version {
namespace {

constexpr std::string_view kSpace = " \t\n\v\f\r";

std::string_view Trim(std::string_view s) {
  size_t begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(kSpace);
  return s.substr(begin, end - begin + 1);
}

}  // namespace

Info ParseInfo(std::string_view text) {
  Info info;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, blank));
    std::string_view value = line.substr(blank + 1);
    if (key == "version") {
      info.Version = value;
    } else if (key == "commit") {
      info.Commit = value;
    } else if (key == "date") {
      if (auto date = ParseRFC3339(value)) info.Date = *date;
    } else if (key == "sha256") {
      // A checksum is compared, not shown: surrounding white space (a CR of a
      // CR LF line) is no part of it.
      info.Sha256 = Trim(value);
    }
  }
  return info;
}

}  // namespace vyn::version
