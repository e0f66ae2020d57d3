/*
 * Builds the listing of settings as one string and writes it to standard output in one go, while
 * the heading goes through the logger.
 */
#include "vynctl/util/print_config.h"

#include <iostream>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "vynctl/util/known_settings.h"
#include "vynctl/util/settings.h"

namespace vyn::util {

// A key without a row in the table is not hidden, so a credential stays out of the listing only if
// its row marks it.
bool IsHiddenSetting(const std::string& key) {
  const SettingInfo* row = FindSetting(key);
  return row && (row->secret || row->build);
}

void PrintConfig(log::Interface& logger, bool debug) {
  if (debug) {
    logger.Debug("Using config:");
  } else {
    logger.Info("Using config:");
  }
  Settings& s = Global();
  std::string out = "\n";
  out += format::Sprintf("%20s: %v\n", "config file", s.ConfigFileUsed());
  out += format::Sprintf("%20s: %v\n", "data dir", s.GetString(setting::kData));
  out += "\n";
  for (const auto& [key, value] : s.AllValues()) {
    if (IsHiddenSetting(key)) continue;
    // Keys and values come from the configuration file and the environment:
    // their control characters are shown escaped.
    out += format::Sprintf("%20s: %v\n", format::EscapeControlCharacters(key),
                           format::EscapeControlCharacters(value.String()));
  }
  out += "\n";
  // Flushed at once, so the listing is out before whatever the run does next.
  std::cout << out << std::flush;
}

}  // namespace vyn::util
