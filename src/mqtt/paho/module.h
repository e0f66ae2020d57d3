/* The plain C boundary between vynctl and its MQTT module.
 *
 * The MQTT library is used by two commands only, yet linking it into the
 * program would load it (with its dependencies) at every start. It lives
 * instead in a small module that the program loads with dlopen when a
 * command first connects (mqtt/module_loader.h). Only the C types of this
 * file cross between the two: no C++ type, no exception, no memory that one
 * side allocates and the other frees. Texts passed in are copied before the
 * call returns; texts passed to the callbacks are valid during the call.
 *
 * The module exports one symbol, `vyn_mqtt_module_v1`, which returns the
 * table of operations below. */
#ifndef VYN_MQTT_PAHO_MODULE_H
#define VYN_MQTT_PAHO_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYN_MQTT_MODULE_VERSION 1
#define VYN_MQTT_MODULE_SYMBOL "vyn_mqtt_module_v1"

typedef struct vyn_mqtt_connection vyn_mqtt_connection;

/* Calls from the module into the program, on the library's threads, one at
 * a time per kind. They must return normally (no exception, no longjmp). */
typedef struct vyn_mqtt_callbacks {
  void* context;
  /* A received message; messages arrive one at a time, in order. */
  void (*message)(void* context, const char* topic, size_t topic_size, const void* payload,
                  size_t payload_size);
  /* The connection broke (cause may be empty); the library reconnects. */
  void (*connection_lost)(void* context, const char* cause);
  /* A connection was made: the first one and every reconnection. */
  void (*connected)(void* context);
  /* The operation started with `id` completed: `error` is NULL on success,
   * else the failure in words. A connect may report again after a later
   * reconnection; the program ignores ids it no longer waits for. */
  void (*completed)(void* context, unsigned long long id, const char* error);
} vyn_mqtt_callbacks;

typedef struct vyn_mqtt_options {
  /* Broker URLs ("tcp://host:port"), tried in this order. */
  const char* const* brokers;
  size_t broker_count;
  const char* client_id;
  /* NULL or empty: none. A password is only sent with a user name. */
  const char* username;
  const char* password;
  int keep_alive_seconds;
  int connect_timeout_seconds;
  int max_reconnect_interval_seconds;
  int clean_session;
  /* The HTTP proxy to tunnel through ("host:port", "http://host:port"), or
   * NULL for a direct connection. The module never reads the proxy from
   * the environment: the program decides. */
  const char* http_proxy;
  vyn_mqtt_callbacks callbacks;
} vyn_mqtt_options;

/* Every operation that fails at once returns non-zero and writes the
 * failure in words to `error` (`error_size` bytes, NUL-terminated). One
 * that starts returns 0 and reports through `completed` with its `id`. */
typedef struct vyn_mqtt_module {
  int version; /* VYN_MQTT_MODULE_VERSION */
  vyn_mqtt_connection* (*create)(const vyn_mqtt_options* options, char* error, size_t error_size);
  int (*connect)(vyn_mqtt_connection* c, unsigned long long id, char* error, size_t error_size);
  int (*disconnect)(vyn_mqtt_connection* c, int quiesce_ms, unsigned long long id, char* error,
                    size_t error_size);
  int (*publish)(vyn_mqtt_connection* c, const char* topic, const void* payload,
                 size_t payload_size, int qos, int retained, unsigned long long id, char* error,
                 size_t error_size);
  int (*subscribe)(vyn_mqtt_connection* c, const char* filter, int qos, unsigned long long id,
                   char* error, size_t error_size);
  int (*unsubscribe)(vyn_mqtt_connection* c, const char* filter, unsigned long long id,
                     char* error, size_t error_size);
  int (*is_connected)(vyn_mqtt_connection* c);
  /* Disconnects (waiting at most `disconnect_bound_ms`), stops the library
   * client and frees `c`. No callback of `c` runs after it returns, and
   * operations that had not completed never report. */
  void (*destroy)(vyn_mqtt_connection* c, int disconnect_bound_ms);
} vyn_mqtt_module;

const vyn_mqtt_module* vyn_mqtt_module_v1(void);

#ifdef __cplusplus
}
#endif

#endif
