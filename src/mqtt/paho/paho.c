/* The MQTT module: the one file that touches the MQTT library (the Paho C
 * asynchronous client), behind the C boundary of module.h.
 *
 * The module is plain C and links the library statically, so that loading
 * it brings in nothing but the C library: no second C++ runtime and no
 * OpenSSL (TLS connections are refused before a client is made). Only
 * `vyn_mqtt_module_v1` is exported (module.map).
 *
 * Lifetime: every library callback passes a gate; `destroy` closes it, waits
 * for the callbacks in progress, destroys the library client and waits
 * again, so that nothing of the connection runs once `destroy` returns. */
#define _GNU_SOURCE
#include "mqtt/paho/module.h"

#include <MQTTAsync.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The library reads the proxy from the environment itself, ignoring
 * no_proxy. The module is linked with --wrap=getenv, so the library's reads
 * land here and the proxy is always the one the program passed. */
char* __real_getenv(const char* name);
char* __wrap_getenv(const char* name) {
  if (strcmp(name, "http_proxy") == 0 || strcmp(name, "https_proxy") == 0) return NULL;
  return __real_getenv(name);
}

/* The library starts its threads in create and connect, and they inherit
 * the calling thread's signal mask: they are started with the process
 * signals blocked, so that those reach the program's own threads (a signal
 * taken by a library thread would end the process, or be lost to a program
 * that waits for it with sigwait). Faults stay deliverable. */
static void block_signals(sigset_t* saved) {
  sigset_t set;
  sigfillset(&set);
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};
  for (size_t i = 0; i < sizeof faults / sizeof faults[0]; i++) sigdelset(&set, faults[i]);
  pthread_sigmask(SIG_BLOCK, &set, saved);
}

static void restore_signals(const sigset_t* saved) { pthread_sigmask(SIG_SETMASK, saved, NULL); }

/* One started operation: the context of its library callbacks. */
struct op {
  vyn_mqtt_connection* conn;
  unsigned long long id;
  /* A connect's callbacks run again after every reconnection. */
  int kept;
  struct op* prev;
  struct op* next;
};

struct vyn_mqtt_connection {
  MQTTAsync client;
  vyn_mqtt_callbacks callbacks;
  pthread_mutex_t mu;
  pthread_cond_t idle;
  int closed;
  int active;
  struct op ops; /* list head */
  char** brokers;
  int broker_count;
  char* username;
  char* password;
  char* http_proxy;
  int keep_alive;
  int connect_timeout;
  int max_reconnect;
  int clean_session;
  /* The closing disconnect of destroy. */
  pthread_cond_t disconnected_cv;
  int disconnected;
};

static char* copy_text(const char* text) {
  if (text == NULL || *text == '\0') return NULL;
  return strdup(text);
}

static void write_error(char* out, size_t size, const char* text) {
  if (out != NULL && size > 0) snprintf(out, size, "%s", text);
}

/* A library failure in words: a broker's refusal of a connection, else the
 * library's message, else its text of the code. */
static void failure_text(int code, const char* message, char* out, size_t size) {
  static const char* const refusals[] = {"unacceptable protocol version", "identifier rejected",
                                         "server unavailable", "bad user name or password",
                                         "not authorized"};
  if (code >= 1 && code <= 5) {
    snprintf(out, size, "connection refused: %s", refusals[code - 1]);
  } else if (message != NULL && *message != '\0') {
    snprintf(out, size, "%s", message);
  } else {
    const char* text = MQTTAsync_strerror(code);
    if (text != NULL && *text != '\0') {
      snprintf(out, size, "%s", text);
    } else {
      snprintf(out, size, "MQTT error %d", code);
    }
  }
}

/* Enters a callback; returns whether the program may still be called. */
static int enter(vyn_mqtt_connection* c) {
  pthread_mutex_lock(&c->mu);
  c->active++;
  int open = !c->closed;
  pthread_mutex_unlock(&c->mu);
  return open;
}

static void leave(vyn_mqtt_connection* c) {
  pthread_mutex_lock(&c->mu);
  if (--c->active == 0) pthread_cond_broadcast(&c->idle);
  pthread_mutex_unlock(&c->mu);
}

static void wait_idle(vyn_mqtt_connection* c) {
  pthread_mutex_lock(&c->mu);
  while (c->active > 0) pthread_cond_wait(&c->idle, &c->mu);
  pthread_mutex_unlock(&c->mu);
}

static struct op* new_op(vyn_mqtt_connection* c, unsigned long long id, int kept) {
  struct op* o = calloc(1, sizeof *o);
  if (o == NULL) return NULL;
  o->conn = c;
  o->id = id;
  o->kept = kept;
  pthread_mutex_lock(&c->mu);
  o->next = c->ops.next;
  o->prev = &c->ops;
  c->ops.next->prev = o;
  c->ops.next = o;
  pthread_mutex_unlock(&c->mu);
  return o;
}

/* Unlinks and frees `o`; the caller holds the lock. */
static void drop_op_locked(struct op* o) {
  o->prev->next = o->next;
  o->next->prev = o->prev;
  free(o);
}

static void drop_op(struct op* o) {
  vyn_mqtt_connection* c = o->conn;
  pthread_mutex_lock(&c->mu);
  drop_op_locked(o);
  pthread_mutex_unlock(&c->mu);
}

static void finish(struct op* o, const char* error) {
  vyn_mqtt_connection* c = o->conn;
  if (enter(c)) c->callbacks.completed(c->callbacks.context, o->id, error);
  if (!o->kept) drop_op(o);
  leave(c);
}

static void on_success(void* context, MQTTAsync_successData* response) {
  (void)response;
  finish(context, NULL);
}

static void on_failure(void* context, MQTTAsync_failureData* response) {
  char text[256];
  failure_text(response ? response->code : MQTTASYNC_FAILURE, response ? response->message : NULL,
               text, sizeof text);
  finish(context, text);
}

static int on_message(void* context, char* topic, int topic_size, MQTTAsync_message* message) {
  vyn_mqtt_connection* c = context;
  if (enter(c)) {
    /* A size of 0 means the topic is NUL-terminated. */
    size_t size = topic_size > 0 ? (size_t)topic_size : strlen(topic);
    c->callbacks.message(c->callbacks.context, topic, size, message->payload,
                         message->payloadlen > 0 ? (size_t)message->payloadlen : 0);
  }
  leave(c);
  MQTTAsync_freeMessage(&message);
  MQTTAsync_free(topic);
  return 1;
}

static void on_connection_lost(void* context, char* cause) {
  vyn_mqtt_connection* c = context;
  if (enter(c)) c->callbacks.connection_lost(c->callbacks.context, cause ? cause : "");
  leave(c);
}

static void on_connected(void* context, char* cause) {
  (void)cause;
  vyn_mqtt_connection* c = context;
  if (enter(c)) c->callbacks.connected(c->callbacks.context);
  leave(c);
}

static void free_connection(vyn_mqtt_connection* c) {
  while (c->ops.next != &c->ops) drop_op_locked(c->ops.next);
  for (int i = 0; i < c->broker_count; i++) free(c->brokers[i]);
  free(c->brokers);
  free(c->username);
  free(c->password);
  free(c->http_proxy);
  pthread_cond_destroy(&c->disconnected_cv);
  pthread_cond_destroy(&c->idle);
  pthread_mutex_destroy(&c->mu);
  free(c);
}

static vyn_mqtt_connection* create(const vyn_mqtt_options* o, char* error, size_t error_size) {
  if (o == NULL || o->broker_count == 0 || o->broker_count > INT_MAX) {
    write_error(error, error_size, "mqtt: no broker address");
    return NULL;
  }
  vyn_mqtt_connection* c = calloc(1, sizeof *c);
  if (c == NULL) {
    write_error(error, error_size, "mqtt: out of memory");
    return NULL;
  }
  pthread_mutex_init(&c->mu, NULL);
  pthread_cond_init(&c->idle, NULL);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&c->disconnected_cv, &attr);
  pthread_condattr_destroy(&attr);
  c->ops.next = c->ops.prev = &c->ops;
  c->callbacks = o->callbacks;
  c->brokers = calloc(o->broker_count, sizeof *c->brokers);
  c->broker_count = c->brokers ? (int)o->broker_count : 0;
  for (int i = 0; i < c->broker_count; i++) c->brokers[i] = strdup(o->brokers[i]);
  c->username = copy_text(o->username);
  /* MQTT 3.1.1 allows no password without a user name. */
  c->password = c->username ? copy_text(o->password) : NULL;
  c->http_proxy = copy_text(o->http_proxy);
  c->keep_alive = o->keep_alive_seconds;
  c->connect_timeout = o->connect_timeout_seconds;
  c->max_reconnect = o->max_reconnect_interval_seconds;
  c->clean_session = o->clean_session;

  sigset_t saved;
  block_signals(&saved);
  int rc = c->brokers ? MQTTAsync_create(&c->client, c->brokers[0], o->client_id ? o->client_id : "",
                                         MQTTCLIENT_PERSISTENCE_NONE, NULL)
                      : MQTTASYNC_FAILURE;
  restore_signals(&saved);
  if (rc == MQTTASYNC_SUCCESS) rc = MQTTAsync_setCallbacks(c->client, c, on_connection_lost, on_message, NULL);
  if (rc == MQTTASYNC_SUCCESS) rc = MQTTAsync_setConnected(c->client, c, on_connected);
  if (rc != MQTTASYNC_SUCCESS) {
    char text[256];
    failure_text(rc, NULL, text, sizeof text);
    write_error(error, error_size, text);
    if (c->client) MQTTAsync_destroy(&c->client);
    free_connection(c);
    return NULL;
  }
  return c;
}

/* Ends a start that the library refused at once. */
static int refused(struct op* o, int rc, char* error, size_t error_size) {
  char text[256];
  failure_text(rc, NULL, text, sizeof text);
  write_error(error, error_size, text);
  if (o) drop_op(o);
  return rc == 0 ? -1 : rc;
}

static int connect_client(vyn_mqtt_connection* c, unsigned long long id, char* error,
                          size_t error_size) {
  struct op* o = new_op(c, id, 1);
  if (o == NULL) return refused(NULL, MQTTASYNC_FAILURE, error, error_size);
  MQTTAsync_connectOptions opts = MQTTAsync_connectOptions_initializer;
  opts.MQTTVersion = MQTTVERSION_3_1_1;
  opts.keepAliveInterval = c->keep_alive;
  opts.connectTimeout = c->connect_timeout;
  opts.cleansession = c->clean_session;
  opts.automaticReconnect = 1;
  opts.minRetryInterval = 1;
  opts.maxRetryInterval = c->max_reconnect;
  opts.serverURIs = c->brokers;
  opts.serverURIcount = c->broker_count;
  opts.username = c->username;
  opts.password = c->password;
  opts.httpProxy = c->http_proxy;
  opts.onSuccess = on_success;
  opts.onFailure = on_failure;
  opts.context = o;
  sigset_t saved;
  block_signals(&saved);
  int rc = MQTTAsync_connect(c->client, &opts);
  restore_signals(&saved);
  return rc == MQTTASYNC_SUCCESS ? 0 : refused(o, rc, error, error_size);
}

static MQTTAsync_responseOptions response_options(struct op* o) {
  MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
  opts.onSuccess = on_success;
  opts.onFailure = on_failure;
  opts.context = o;
  return opts;
}

static int disconnect_client(vyn_mqtt_connection* c, int quiesce_ms, unsigned long long id,
                             char* error, size_t error_size) {
  struct op* o = new_op(c, id, 0);
  if (o == NULL) return refused(NULL, MQTTASYNC_FAILURE, error, error_size);
  MQTTAsync_disconnectOptions opts = MQTTAsync_disconnectOptions_initializer;
  opts.timeout = quiesce_ms;
  opts.onSuccess = on_success;
  opts.onFailure = on_failure;
  opts.context = o;
  int rc = MQTTAsync_disconnect(c->client, &opts);
  return rc == MQTTASYNC_SUCCESS ? 0 : refused(o, rc, error, error_size);
}

static int publish(vyn_mqtt_connection* c, const char* topic, const void* payload,
                   size_t payload_size, int qos, int retained, unsigned long long id, char* error,
                   size_t error_size) {
  if (payload_size > INT_MAX) {
    write_error(error, error_size, "mqtt: message too large");
    return -1;
  }
  struct op* o = new_op(c, id, 0);
  if (o == NULL) return refused(NULL, MQTTASYNC_FAILURE, error, error_size);
  MQTTAsync_responseOptions opts = response_options(o);
  MQTTAsync_message message = MQTTAsync_message_initializer;
  message.payload = (void*)payload;
  message.payloadlen = (int)payload_size;
  message.qos = qos;
  message.retained = retained;
  int rc = MQTTAsync_sendMessage(c->client, topic, &message, &opts);
  return rc == MQTTASYNC_SUCCESS ? 0 : refused(o, rc, error, error_size);
}

static int subscribe(vyn_mqtt_connection* c, const char* filter, int qos, unsigned long long id,
                     char* error, size_t error_size) {
  struct op* o = new_op(c, id, 0);
  if (o == NULL) return refused(NULL, MQTTASYNC_FAILURE, error, error_size);
  MQTTAsync_responseOptions opts = response_options(o);
  int rc = MQTTAsync_subscribe(c->client, filter, qos, &opts);
  return rc == MQTTASYNC_SUCCESS ? 0 : refused(o, rc, error, error_size);
}

static int unsubscribe(vyn_mqtt_connection* c, const char* filter, unsigned long long id,
                       char* error, size_t error_size) {
  struct op* o = new_op(c, id, 0);
  if (o == NULL) return refused(NULL, MQTTASYNC_FAILURE, error, error_size);
  MQTTAsync_responseOptions opts = response_options(o);
  int rc = MQTTAsync_unsubscribe(c->client, filter, &opts);
  return rc == MQTTASYNC_SUCCESS ? 0 : refused(o, rc, error, error_size);
}

static int is_connected(vyn_mqtt_connection* c) { return MQTTAsync_isConnected(c->client); }

static void on_closing_disconnect(vyn_mqtt_connection* c) {
  enter(c);
  pthread_mutex_lock(&c->mu);
  c->disconnected = 1;
  pthread_cond_broadcast(&c->disconnected_cv);
  pthread_mutex_unlock(&c->mu);
  leave(c);
}

static void on_closing_success(void* context, MQTTAsync_successData* response) {
  (void)response;
  on_closing_disconnect(context);
}

static void on_closing_failure(void* context, MQTTAsync_failureData* response) {
  (void)response;
  on_closing_disconnect(context);
}

static void destroy(vyn_mqtt_connection* c, int disconnect_bound_ms) {
  if (c == NULL) return;
  pthread_mutex_lock(&c->mu);
  c->closed = 1;
  pthread_mutex_unlock(&c->mu);
  /* Also when not connected: a disconnect ends the library's own
   * reconnection attempts. */
  int connected = MQTTAsync_isConnected(c->client);
  MQTTAsync_disconnectOptions opts = MQTTAsync_disconnectOptions_initializer;
  opts.onSuccess = on_closing_success;
  opts.onFailure = on_closing_failure;
  opts.context = c;
  if (MQTTAsync_disconnect(c->client, &opts) == MQTTASYNC_SUCCESS && connected) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += disconnect_bound_ms / 1000;
    deadline.tv_nsec += (long)(disconnect_bound_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&c->mu);
    while (!c->disconnected &&
           pthread_cond_timedwait(&c->disconnected_cv, &c->mu, &deadline) != ETIMEDOUT) {
    }
    pthread_mutex_unlock(&c->mu);
  }
  wait_idle(c);
  MQTTAsync_destroy(&c->client);
  wait_idle(c);
  free_connection(c);
}

static const vyn_mqtt_module module = {
    VYN_MQTT_MODULE_VERSION, create, connect_client, disconnect_client, publish,
    subscribe, unsubscribe, is_connected, destroy,
};

const vyn_mqtt_module* vyn_mqtt_module_v1(void) { return &module; }
