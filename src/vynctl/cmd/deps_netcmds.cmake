# The network commands (discover, components check, gateways status) reach
# the Discovery server, announced components' health service and the Router.
list(APPEND VYN_CMD_DEPS vyn_api_discovery vyn_api_health vyn_api_router)
