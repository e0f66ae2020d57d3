/*
 * Expands known_settings.def twice, first into one constant per setting and then into a table of
 * pointers to those constants. FindSetting scans the table, so a row it returns has the same
 * address as its named constant.
 */
#include "vynctl/util/known_settings.h"

#include <array>

#include "utils/ascii/ascii.h"
#include "utils/version/release.h"

#ifndef VYN_DEFAULT_GATEWAY_TOKEN
#define VYN_DEFAULT_GATEWAY_TOKEN ""
#endif

namespace vyn::util {

namespace setting {
// The header's extern declarations give these constants external linkage; constexpr alone would
// keep them local to this source.
#define VYN_SETTING(constant, ...) constexpr SettingInfo constant{__VA_ARGS__};
#include "vynctl/util/known_settings.def"
#undef VYN_SETTING
}  // namespace setting

namespace {

constexpr std::array kTable = {
#define VYN_SETTING(constant, ...) &setting::constant,
#include "vynctl/util/known_settings.def"
#undef VYN_SETTING
};

}  // namespace

std::span<const SettingInfo* const> KnownSettings() { return kTable; }

const SettingInfo* FindSetting(std::string_view key) {
  for (const SettingInfo* row : kTable)
    if (ascii::EqualIgnoringCase(row->key, key)) return row;
  return nullptr;
}

}  // namespace vyn::util
