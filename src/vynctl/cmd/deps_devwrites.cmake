# The device write commands: random DevEUIs and keys, the Handler client.
list(APPEND VYN_CMD_DEPS vyn_common_random vyn_common_pseudorandom vyn_api_handler_handlerclient)
