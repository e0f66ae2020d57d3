// The version report: this build's keys and how the build compares with the
// latest one of its branch on the release store.
#pragma once

#include "common/log/log.h"
#include "utils/version/build_info.h"
#include "utils/version/release.h"

namespace vyn::version {

// A build key holding this text marks a build that is not an official one.
inline constexpr std::string_view kUnknown = "unknown";

// Logs the build keys and how this build compares with the latest one on
// `store` ("This is an up-to-date vynctl build" and the like). Never fails:
// a failed lookup or an unreadable build date is a warning.
void ReportVersion(log::Interface& logger, const BuildInfo& build, const Store& store);

}  // namespace vyn::version
