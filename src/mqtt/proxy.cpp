/*
 * Reduces a broker URL to a lower-case host and a port, then tries the comma-separated exceptions
 * against it in turn until one matches. ProxyFromEnvironment only reads the variables and leaves
 * the decision to ProxyFor, which depends on nothing but its arguments. Broker and entries go
 * through the same SplitHostPort, so letter case and IPv6 brackets cannot make equal hosts differ.
 */
#include "mqtt/proxy.h"

#include <cstdlib>

#include "utils/ascii/ascii.h"

namespace vyn::mqtt {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct HostPort {
  std::string host;
  std::string port;  // empty when none was given
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
HostPort SplitHostPort(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return {ascii::ToLower(text), ""};
    std::string_view rest = text.substr(close + 1);
    return {ascii::ToLower(text.substr(1, close - 1)),
            rest.size() > 1 && rest.front() == ':' ? std::string(rest.substr(1)) : ""};
  }
  size_t colon = text.find(':');
  // Exactly one colon separates a port. A second one means a bare IPv6 address, so "::1" stays
  // whole as the host, with no port.
  if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    return {ascii::ToLower(text.substr(0, colon)), std::string(text.substr(colon + 1))};
  }
  return {ascii::ToLower(text), ""};
}

// The host and port of a broker URL.
HostPort BrokerHost(std::string_view broker) {
  if (size_t scheme = broker.find("://"); scheme != std::string_view::npos) {
    broker.remove_prefix(scheme + 3);
  }
  if (size_t slash = broker.find('/'); slash != std::string_view::npos) broker = broker.substr(0, slash);
  HostPort hp = SplitHostPort(broker);
  while (!hp.host.empty() && hp.host.back() == '.') hp.host.pop_back();
  return hp;
}

bool EntryMatches(std::string_view entry, const HostPort& broker) {
  if (entry == "*") return true;
  HostPort e = SplitHostPort(entry);
  // Ports are compared as text, and an entry with a port does not match a broker URL without one.
  if (!e.port.empty() && e.port != broker.port) return false;
  std::string_view name = e.host;
  // "*.example.com" loses its star here and its dot on the next line, leaving "example.com"; "*x"
  // is left as it is.
  if (name.substr(0, 2) == "*.") name.remove_prefix(1);
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return false;
  std::string_view host = broker.host;
  if (host == name) return true;
  // The suffix must begin at a label boundary. For "badexample.com" and "example.com" the
  // character at 14 - 11 - 1 = 2 is 'd', so they do not match; "broker.example.com" has its dot at
  // 18 - 11 - 1 = 6.
  return host.size() > name.size() && host.substr(host.size() - name.size()) == name &&
         host[host.size() - name.size() - 1] == '.';
}

bool NoProxyMatches(std::string_view list, const HostPort& broker) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view entry = Trim(list.substr(0, comma));
    if (!entry.empty() && EntryMatches(entry, broker)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::string ProxyFor(std::string_view broker, std::string_view http_proxy,
                     std::string_view no_proxy) {
  if (http_proxy.empty() || NoProxyMatches(no_proxy, BrokerHost(broker))) return "";
  return std::string(http_proxy);
}

std::string ProxyFromEnvironment(std::string_view broker) {
  std::string_view no_proxy = Env("no_proxy");
  // The upper-case name is also consulted when the lower-case one is set but empty.
  if (no_proxy.empty()) no_proxy = Env("NO_PROXY");
  return ProxyFor(broker, Env("http_proxy"), no_proxy);
}

}  // namespace vyn::mqtt
