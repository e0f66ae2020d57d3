// The root command `vynctl`: its persistent flags, the settings defaults,
// `initConfig` and the pre-run step that every command runs first.
//
// Group commands with a pre-run step of their own start it with
// `RootPreRun(c)`, since only the nearest pre-run step of a command runs.
#pragma once

#include "vynctl/cmd/command.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

// The root record with its ten persistent flags.
Command RootCommand();

// Sets the built-in defaults of the table of known settings.
void SetSettingDefaults();

// Settles the configuration file and the data directory, switches on the
// environment lookup and reads the configuration file (see root.cpp).
void InitConfig(Invocation& c);

// Builds the console logger `ctx` (standard error for the device export
// commands), prints the configuration when debugging and installs the
// logger as the process-wide default.
void RootPreRun(Invocation& c);

}  // namespace vyn::cmd
