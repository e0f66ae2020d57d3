# The account commands (user, applications, collaborators, gateways, clients,
# components) use the account client, its token claims and the ID check.
list(APPEND VYN_CMD_DEPS vyn_accountlib_account vyn_accountlib_claims vyn_accountlib_auth
     vyn_accountlib_tokens vyn_accountlib_util vyn_api vyn_core_types)
