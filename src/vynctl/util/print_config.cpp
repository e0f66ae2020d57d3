#include "vynctl/util/print_config.h"

#include <iostream>
#include <set>

#include "common/format/format.h"
#include "vynctl/util/settings.h"

namespace vyn::util {

bool IsHiddenSetting(const std::string& key) {
  static const std::set<std::string> hidden = {
      "version",       "gitbranch",     "gitcommit", "builddate",
      "mqtt-password", "gateway-token", "oauth-client-secret"};
  return hidden.count(key) > 0;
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
  out += format::Sprintf("%20s: %v\n", "data dir", s.GetString("data"));
  out += "\n";
  for (const std::string& key : s.AllKeys()) {
    if (IsHiddenSetting(key)) continue;
    auto value = s.Get(key);
    if (!value) continue;
    out += format::Sprintf("%20s: %v\n", key, value->String());
  }
  out += "\n";
  std::cout << out << std::flush;
}

}  // namespace vyn::util
