// The application that later commands work on: taken from the settings
// `app-id` and `app-eui` (flags of the `devices` group, environment, file)
// or, when they are empty, from the application file "app" in the data
// directory, which `applications select` and `applications add` write.
//
// The file is a YAML mapping holding "id" and "eui" (the AppEUI's text form,
// empty for the all-zero EUI); other keys in it are kept.
#pragma once

#include <string>

#include "common/log/log.h"
#include "core/types/identifiers.h"

namespace vyn::util {

// The application ID; ends the run through `logger` with "Invalid appID in
// config file." (no text in the file), "Missing Application ID. You should
// select an application to use with \"vynctl applications select\"" (empty)
// or the ID check's error text.
std::string GetAppID(log::Interface& logger);

// The AppEUI; ends the run with "Invalid AppEUI in config file", "Missing
// AppEUI. You should select an application to use with \"vynctl
// applications select\"" or "Invalid AppEUI" (parse error attached).
types::AppEUI GetAppEUI(log::Interface& logger);

// Records the selected application in the application file; ends the run
// with "Could not save app preference" (error attached) when it cannot.
void SetApp(log::Interface& logger, const std::string& app_id, const types::AppEUI& app_eui);

}  // namespace vyn::util
