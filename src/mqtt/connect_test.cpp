// Connection, credentials, reconnection and tokens against a real broker.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mqtt/connection.h"
#include "mqtt/default_client.h"
#include "common/log/logtest/recorder.h"
#include "testing/mosquitto/mosquitto.h"
#include "testing/mosquitto/probe.h"

namespace vyn::mqtt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using logtest::RecordingLogger;
using vyn::testing::Mosquitto;
using vyn::testing::MQTTProbe;

constexpr auto kBound = std::chrono::seconds(10);

// A loopback port that completes TCP handshakes (the kernel does that for
// a listening socket) but never answers a byte: an MQTT connect to it stays
// pending.
class Silent {
 public:
  // With `listening` false the port is only bound, so connections to it
  // are refused and nothing else can take it meanwhile.
  explicit Silent(bool listening = true) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (listening) {
      EXPECT_EQ(listen(fd_, 8), 0);
    }
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    url_ = "tcp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  }
  ~Silent() { close(fd_); }
  const std::string& URL() const { return url_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string url_;
};

// Forwards one connection to the broker, but only `delay` after it was
// accepted, so that the broker's answer to a connect comes late.
class DelayedProxy {
 public:
  DelayedProxy(int broker_port, std::chrono::milliseconds delay) : listener_(true) {
    std::string url = listener_.URL();
    port_ = url.substr(url.rfind(':') + 1);
    thread_ = std::thread([this, broker_port, delay] { Run(broker_port, delay); });
  }
  ~DelayedProxy() {
    stop_ = true;
    thread_.join();
  }
  std::string URL() const { return "tcp://127.0.0.1:" + port_; }

 private:
  void Run(int broker_port, std::chrono::milliseconds delay) {
    pollfd accept_poll{listener_.fd(), POLLIN, 0};
    while (!stop_ && poll(&accept_poll, 1, 50) == 0) {
    }
    if (stop_) return;
    int client = accept(listener_.fd(), nullptr, nullptr);
    std::this_thread::sleep_for(delay);
    int upstream = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(broker_port));
    if (connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      char buffer[4096];
      while (!stop_) {
        if (poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; i++) {
          if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
          if (n <= 0 || write(fds[1 - i].fd, buffer, n) != n) stop_ = true;
        }
      }
    }
    close(upstream);
    close(client);
  }

  Silent listener_;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Connect, WarnsOnceAboutASlowConnection) {
  Mosquitto broker;
  DelayedProxy proxy(broker.Port(), std::chrono::milliseconds(1500));
  RecordingLogger log;
  DefaultClient client(log.logger, "vynctl", "", "", {proxy.URL()});
  EXPECT_FALSE(client.Connect());
  ASSERT_TRUE(log.recorder->WaitFor("mqtt: connected"));
  EXPECT_THAT(log.recorder->Messages("mqtt: c"),
              ElementsAre("mqtt: connection took longer than expected...", "mqtt: connected"));
}

TEST(Connect, PresentsIdentityAndCredentials) {
  Mosquitto broker({.users = {{"my-app", "key-1"}}});
  RecordingLogger log;
  DefaultClient client(log.logger, "vynctl", "my-app", "key-1", {broker.URL()});
  const std::string& id = client.ClientID();
  ASSERT_EQ(id.size(), 7u + 16u) << id;
  EXPECT_EQ(id.substr(0, 7), "vynctl-");
  EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 7),
            std::string::npos)
      << id;
  EXPECT_NE(DefaultClient(nullptr, "vynctl", "", "", {broker.URL()}).ClientID(), id);
  ASSERT_FALSE(client.Connect());
  EXPECT_TRUE(client.IsConnected());
  // MQTT 3.1.1 (p2), clean session (c1), keep-alive 30 s, the user name.
  EXPECT_TRUE(broker.WaitForLog("as " + client.ClientID() + " (p2, c1, k30, u'my-app')"))
      << broker.Log();
  EXPECT_TRUE(log.recorder->WaitFor("mqtt: connected"));

  // Connecting a connected client does nothing and says nothing.
  size_t lines = log.recorder->Lines().size();
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(log.recorder->Lines().size(), lines);

  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(log.recorder->Messages("mqtt: disconnecting").size(), 1u);
  // Not connected: nothing to do, nothing logged.
  client.Disconnect();
  EXPECT_EQ(log.recorder->Messages("mqtt: disconnecting").size(), 1u);
}

TEST(Connect, AnonymousWithoutCredentials) {
  Mosquitto broker;
  DefaultClient client(nullptr, "vynctl", "", "", {"tcp://" + broker.LocalhostAddress()});
  ASSERT_FALSE(client.Connect());
  EXPECT_TRUE(broker.WaitForLog("as " + client.ClientID() + " (p2, c1, k30)")) << broker.Log();
}

TEST(Connect, WrongPasswordIsRefused) {
  Mosquitto broker({.users = {{"my-app", "key-1"}}});
  internal::ConnectionOptions o;
  o.brokers = {broker.URL()};
  o.client_id = "vynctl-test";
  o.username = "my-app";
  o.password = "key-2";
  auto c = internal::Connection::New(o);
  ASSERT_TRUE(c.ok());
  auto token = (*c)->Connect();
  ASSERT_TRUE(token->WaitTimeout(kBound));
  EXPECT_EQ(token->Error().Text(), "connection refused: not authorized");
}

TEST(Connect, GivesUpAfterTenAttempts) {
  Silent refusing(false);
  RecordingLogger log;
  DefaultClient client(log.logger, "vynctl", "", "", {refusing.URL()});
  errors::Error err = client.Connect();
  EXPECT_EQ(err.Text(), "Could not connect to MQTT Broker (TCP/TLS connect failure)");
  EXPECT_EQ(log.recorder->Messages("mqtt: could not connect (TCP/TLS connect failure), retrying...")
                .size(),
            10u);
  EXPECT_FALSE(client.IsConnected());
}

TEST(Connect, BadBrokerURLFailsAtConnect) {
  DefaultClient client(nullptr, "vynctl", "", "", {"ssh://127.0.0.1:1"});
  errors::Error err = client.Connect();
  ASSERT_TRUE(err);
  EXPECT_THAT(err.Text(), ::testing::StartsWith("Could not connect to MQTT Broker ("));
  auto token = client.PublishUplink({});
  EXPECT_TRUE(token->WaitTimeout(std::chrono::seconds(0)));
  EXPECT_TRUE(token->Error());
}

// The threads of the MQTT library, known by the names it gives them
// ("MQTTAsync_send", "MQTTAsync_rcv"). Counting every thread of the process
// would count the threads a sanitizer starts on its own as well.
size_t LibraryThreads() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("MQTTAsync", 0) == 0) n++;
  }
  return n;
}

TEST(Connect, LibraryThreadsEndWithTheClient) {
  Mosquitto broker;
  ASSERT_EQ(LibraryThreads(), 0u);
  {
    DefaultClient client(nullptr, "vynctl", "", "", {broker.URL()});
    ASSERT_FALSE(client.Connect());
    ASSERT_TRUE(client.SubscribeUplink(nullptr)->WaitTimeout(kBound));
    EXPECT_GT(LibraryThreads(), 0u);
  }
  // The MQTT library lets its threads finish on their own after the client
  // has told them to stop, so give them a bounded while to go.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (LibraryThreads() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(LibraryThreads(), 0u);
}

// The signals that the library's threads block ("SigBlk" of their status,
// one bit per signal number, lowest first).
std::vector<uint64_t> LibraryThreadSignalMasks() {
  std::vector<uint64_t> masks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("MQTTAsync", 0) != 0) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  return masks;
}

// A process signal taken by a library thread ends the process at once, or
// is lost to a command that waits for it with sigwait (subscribe).
TEST(Connect, LibraryThreadsTakeNoProcessSignals) {
  Mosquitto broker;
  DefaultClient client(nullptr, "vynctl", "", "", {broker.URL()});
  ASSERT_FALSE(client.Connect());
  std::vector<uint64_t> masks = LibraryThreadSignalMasks();
  ASSERT_FALSE(masks.empty());
  for (uint64_t mask : masks) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(mask & (uint64_t{1} << (sig - 1))) << sig;
    EXPECT_FALSE(mask & (uint64_t{1} << (SIGSEGV - 1)));
  }
  // The caller's own mask is as it was.
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGINT));
}

TEST(Tokens, PendingOperationTimesOutAndClosesWithTheClient) {
  Silent silent;
  internal::ConnectionOptions o;
  o.brokers = {silent.URL()};
  o.client_id = "vynctl-test";
  auto c = internal::Connection::New(o);
  ASSERT_TRUE(c.ok());
  std::shared_ptr<CompletionToken> token = (*c)->Connect();
  EXPECT_FALSE(token->WaitTimeout(std::chrono::milliseconds(100)));
  EXPECT_FALSE(token->Error());
  c->reset();
  ASSERT_TRUE(token->WaitTimeout(kBound));
  EXPECT_EQ(token->Error().Text(), "mqtt: client closed");
}

TEST(Tokens, OperationsWithoutConnectionFail) {
  Mosquitto broker;
  DefaultClient client(nullptr, "vynctl", "", "", {broker.URL()});
  types::DownlinkMessage down;
  down.AppID = "app";
  down.DevID = "dev";
  for (TokenPtr token : {client.PublishDownlink(down),
                         client.SubscribeUplink(nullptr), client.UnsubscribeUplink()}) {
    ASSERT_TRUE(token->WaitTimeout(kBound));
    EXPECT_EQ(token->Error().Text(), "Disconnected");
  }
}

TEST(Reconnect, RenewsEverySubscriptionAfterTheBrokerRestarts) {
  Mosquitto broker;
  RecordingLogger log;
  DefaultClient client(log.logger, "vynctl", "", "", {broker.URL()});
  ASSERT_FALSE(client.Connect());

  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> seen;
  auto record = [&](const std::string& what) {
    std::lock_guard lock(mu);
    seen.push_back(what);
    cv.notify_all();
  };
  ASSERT_TRUE(client.SubscribeUplink([&](Client&, const std::string& app, const std::string& dev,
                                         const types::UplinkMessage&) {
    record("up " + app + "/" + dev);
  })->WaitTimeout(kBound));
  ASSERT_TRUE(client.SubscribeActivations([&](Client&, const std::string& app,
                                              const std::string& dev, const types::Activation&) {
    record("activation " + app + "/" + dev);
  })->WaitTimeout(kBound));
  ASSERT_TRUE(client.SubscribeAppDownlink("gone", nullptr)->WaitTimeout(kBound));
  ASSERT_TRUE(client.UnsubscribeAppDownlink("gone")->WaitTimeout(kBound));
  // The first connection renews nothing.
  EXPECT_THAT(log.recorder->Messages("mqtt: re-subscribing"), IsEmpty());

  broker.Restart();
  ASSERT_TRUE(log.recorder->WaitFor("mqtt: disconnected ("));
  ASSERT_TRUE(log.recorder->WaitFor("mqtt: re-subscribing to topic: ", 2));
  ASSERT_TRUE(broker.WaitForLog("+/devices/+/events/activations"));
  ASSERT_TRUE(broker.WaitForLog("+/devices/+/up"));

  MQTTProbe probe(broker);
  ASSERT_TRUE(probe.Publish("app/devices/dev/up", R"({"port":1})"));
  ASSERT_TRUE(probe.Publish("app/devices/dev/events/activations", R"({})"));
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, kBound, [&] { return seen.size() >= 2; }));
  EXPECT_THAT(seen, ElementsAre("up app/dev", "activation app/dev"));
  EXPECT_THAT(log.recorder->Messages("mqtt: re-subscribing"),
              ::testing::UnorderedElementsAre(
                  "mqtt: re-subscribing to topic: +/devices/+/up",
                  "mqtt: re-subscribing to topic: +/devices/+/events/activations"));
  EXPECT_GE(log.recorder->Messages("mqtt: connected").size(), 2u);
}

}  // namespace
}  // namespace vyn::mqtt
