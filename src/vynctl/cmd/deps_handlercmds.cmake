# The device and payload-format commands reach a Handler through the handler
# manager client.
list(APPEND VYN_CMD_DEPS vyn_api_handler_handlerclient)
