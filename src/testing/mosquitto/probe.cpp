#include "testing/mosquitto/probe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <mqtt/async_client.h>

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer, tests that use the probe read the suppressions of
// the Paho libraries' own races (tsan.supp beside this file). Weak, so
// that a test program with suppressions of its own keeps those.
extern "C" __attribute__((weak)) const char* __tsan_default_options() {
  return "suppressions=" VYN_PROBE_TSAN_SUPPRESSIONS;
}
#endif

namespace vyn::testing {
namespace {

constexpr auto kAnswerTimeout = std::chrono::seconds(10);

std::string ProbeID() {
  static std::atomic<int> next{0};
  return "vyn-probe-" + std::to_string(getpid()) + "-" + std::to_string(next++);
}

// Waits for the broker's answer; false on failure or time-out.
bool Answered(const ::mqtt::token_ptr& token) {
  try {
    return token->wait_for(kAnswerTimeout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mqtt probe: %s\n", e.what());
    return false;
  }
}

}  // namespace

MQTTProbe::MQTTProbe(const Mosquitto& broker, std::string username, std::string password) {
  try {
    client_ = std::make_unique<::mqtt::async_client>(broker.URL(), ProbeID(), nullptr);
    client_->set_message_callback([this](::mqtt::const_message_ptr m) {
      std::lock_guard lock(mu_);
      messages_.push_back({m->get_topic(), m->to_string(), m->get_qos(), m->is_retained()});
      arrived_.notify_all();
    });
    ::mqtt::connect_options options;
    options.set_mqtt_version(MQTTVERSION_3_1_1);
    options.set_clean_session(true);
    if (!username.empty()) options.set_user_name(username);
    if (!password.empty()) options.set_password(password);
    if (Answered(client_->connect(options))) return;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mqtt probe: %s\n", e.what());
  }
  std::fprintf(stderr, "mqtt probe: could not connect to %s\n", broker.URL().c_str());
  std::abort();
}

MQTTProbe::~MQTTProbe() {
  try {
    if (client_->is_connected()) client_->disconnect()->wait_for(kAnswerTimeout);
  } catch (const std::exception&) {
    // The broker may be gone already; the client is destroyed either way.
  }
}

bool MQTTProbe::Subscribe(const std::string& filter) {
  try {
    ::mqtt::token_ptr token = client_->subscribe(filter, 0);
    if (!Answered(token)) return false;
    auto granted = token->get_subscribe_response().get_reason_codes();
    return granted.empty() || granted[0] < 0x80;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mqtt probe: %s\n", e.what());
    return false;
  }
}

bool MQTTProbe::Publish(const std::string& topic, const std::string& payload) {
  try {
    return Answered(client_->publish(topic, payload.data(), payload.size(), 0, false));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mqtt probe: %s\n", e.what());
    return false;
  }
}

std::vector<MQTTProbe::Message> MQTTProbe::WaitFor(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= n; });
  return messages_;
}

std::vector<MQTTProbe::Message> MQTTProbe::Messages() const {
  std::lock_guard lock(mu_);
  return messages_;
}

}  // namespace vyn::testing
