# The device commands: the Handler's records and the LoRaWAN device record.
list(APPEND VYN_CMD_DEPS vyn_api_handler vyn_api_protocol_lorawan vyn_core_types)
