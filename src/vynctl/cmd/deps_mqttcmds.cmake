# The MQTT commands (downlink, subscribe) use the MQTT client.
list(APPEND VYN_CMD_DEPS vyn_mqtt)
