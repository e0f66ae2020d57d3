// The proxy decision of broker connections.
#include "mqtt/proxy.h"

#include <gtest/gtest.h>

namespace vyn::mqtt {
namespace {

TEST(Proxy, NoProxyListDecidesPerHost) {
  const std::string proxy = "http://proxy.example:3128";
  struct Case {
    const char* broker;
    const char* no_proxy;
    // True when the expected result is the empty text, false when it is the proxy unchanged.
    bool direct;
  } cases[] = {
      {"tcp://localhost:1883", "", false},
      {"tcp://localhost:1883", "localhost", true},
      {"tcp://LocalHost:1883", " example.org , LOCALHOST ", true},
      {"tcp://127.0.0.1:1883", "127.0.0.1", true},
      {"tcp://127.0.0.10:1883", "127.0.0.1", false},
      {"tcp://broker.example.com:1883", "example.com", true},
      {"tcp://broker.example.com:1883", ".example.com", true},
      {"tcp://broker.example.com:1883", "*.example.com", true},
      {"tcp://example.com:1883", ".example.com", true},
      {"tcp://badexample.com:1883", "example.com", false},
      {"tcp://example.com.evil:1883", "example.com", false},
      {"tcp://broker.example.com.:1883", "example.com", true},
      {"tcp://anything:1883", "*", true},
      {"tcp://anything:1883", "*x", false},
      {"tcp://localhost:1883", "localhost:1883", true},
      {"tcp://localhost:1884", "localhost:1883", false},
      {"tcp://[::1]:1883", "::1", true},
      {"tcp://[::1]:1883", "[::1]:1883", true},
      {"tcp://[::1]:1883", "[::1]:1884", false},
      {"tcp://localhost:1883", ",,", false},
      {"tcp://localhost:1883", ".", false},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the trace is what tells which pair failed.
    SCOPED_TRACE(std::string(c.broker) + " no_proxy=" + c.no_proxy);
    EXPECT_EQ(ProxyFor(c.broker, proxy, c.no_proxy), c.direct ? "" : proxy);
  }
}

// With no proxy set the result is empty whether or not the list names the host.
TEST(Proxy, NoProxyVariableMeansDirect) {
  EXPECT_EQ(ProxyFor("tcp://localhost:1883", "", "localhost"), "");
  EXPECT_EQ(ProxyFor("tcp://localhost:1883", "", ""), "");
}

}  // namespace
}  // namespace vyn::mqtt
