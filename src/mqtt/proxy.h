// The HTTP proxy of a broker connection.
//
// The MQTT library tunnels every connection through the proxy named by the
// environment variable "http_proxy" and knows no exceptions. The client
// decides instead: a broker that "no_proxy" (or "NO_PROXY") names is
// reached directly; any other goes through "http_proxy" as before.
//
//   ProxyFor("tcp://localhost:1883", "http://proxy:3128", "localhost") == ""
//
// Entries of the no-proxy list are separated by commas (blanks around them
// are ignored) and compared without regard to case: "*" matches every
// host; "example.com", ".example.com" and "*.example.com" match that host
// and every host below it; an IP address matches itself; an entry with a
// port ("host:1883", "[::1]:1883") matches that port only.
#pragma once

#include <string>
#include <string_view>

namespace vyn::mqtt {

// The proxy for a connection to `broker` (a URL such as "tcp://host:port"):
// `http_proxy`, or the empty text (a direct connection) when `no_proxy`
// names the broker's host.
std::string ProxyFor(std::string_view broker, std::string_view http_proxy,
                     std::string_view no_proxy);

// ProxyFor with "http_proxy" and "no_proxy" (else "NO_PROXY") of the
// environment.
std::string ProxyFromEnvironment(std::string_view broker);

}  // namespace vyn::mqtt
