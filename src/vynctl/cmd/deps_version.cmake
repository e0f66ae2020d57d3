# The version commands use the release-store client and the self-update.
list(APPEND VYN_CMD_DEPS vyn_utils_version)
