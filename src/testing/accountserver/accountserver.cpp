/*
 * Runs an HTTP server on the loopback address that gives tests prepared answers and remembers what
 * it was asked. The constructor returns once the server accepts connections; tests then register
 * routes with On, point their client at URL() and look at the recorded requests. Each request
 * passes through Serve, which copies it into a plain record, and Answer, which stores the record
 * and picks the reply. Requests are served on other threads than the test's, so one mutex guards
 * both the routes and the records.
 */
#include "testing/accountserver/accountserver.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace vyn::testing {
namespace {

bool EqualFold(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// A route without "?" accepts any query: "/a" matches "/a?x=1". A route with a query must equal
// the whole target, including parameter order.
bool Matches(const std::string& route, const RecordedRequest& r) {
  return route.find('?') == std::string::npos ? route == r.path : route == r.target;
}

// Decodes form encoding: "a+b%21" becomes "a b!". A "%" with fewer than two characters after it is
// kept as it is.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Headers that the HTTP library adds to its own view of a request.
bool IsLibraryHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

}  // namespace

// Gives the first header of that name, ignoring case. A missing header and an empty one both read
// as ""; HasHeader tells them apart.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (EqualFold(n, name)) return v;
  }
  return "";
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& line : headers) {
    if (EqualFold(line.first, name)) return true;
  }
  return false;
}

std::string RecordedRequest::FormValue(const std::string& name) const {
  size_t pos = 0;
  // An empty body still gets one pass, and the last pair ends the loop because pos then moves past
  // the size. The first of several equal names wins.
  while (pos <= body.size()) {
    size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    if (Unescape(pair.substr(0, eq)) == name) {
      return eq == std::string::npos ? "" : Unescape(pair.substr(eq + 1));
    }
    pos = end + 1;
  }
  return "";
}

Reply Reply::JSON(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::Error(int status, int code, const std::string& message) {
  // The status goes into the HTTP reply and the code into the body: Error(401, 3, "no") has the
  // body {"code":3,"error":"no"}.
  return JSON(status, "{\"code\":" + std::to_string(code) + ",\"error\":\"" + message + "\"}");
}

Reply Reply::Text(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = "text/plain";
  return r;
}

Reply Reply::Redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  // With no content type and no body, Serve sets no content at all. An empty location gives a
  // redirect status without a Location header.
  r.content_type.clear();
  if (!location.empty()) r.headers.emplace_back("Location", std::move(location));
  return r;
}

// Works on a temporary only, so it can be chained straight onto one of the factories above.
Reply Reply::With(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

struct AccountServer::Impl {
  // Holds either a list of replies or a handler; "next" counts the replies already given.
  struct Route {
    std::string method;
    std::string target;
    std::vector<Reply> replies;
    Handler handler;
    size_t next = 0;
  };

  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mu;
  std::vector<Route> routes;
  std::vector<RecordedRequest> requests;

  void Serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    r.path = PathOf(req.target);
    for (const auto& [name, value] : req.headers) {
      if (!IsLibraryHeader(name)) r.headers.emplace_back(name, value);
    }
    r.body = req.body;
    Reply reply = Answer(r);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
    if (!reply.content_type.empty() || !reply.body.empty()) {
      res.set_content(reply.body, reply.content_type.empty() ? "text/plain" : reply.content_type.c_str());
    }
  }

  Reply Answer(const RecordedRequest& r) {
    Handler handler;
    // This 404 stands when no route matches, and also when the matching route has neither a
    // handler nor a reply.
    Reply reply = Reply::Error(404, 404, "no route for " + r.method + " " + r.target);
    {
      std::lock_guard<std::mutex> lock(mu);
      // Recorded before the lookup, so requests without a route can be inspected too.
      requests.push_back(r);
      for (auto& route : routes) {
        if (route.method != r.method || !Matches(route.target, r)) continue;
        if (route.handler) {
          handler = route.handler;
        } else if (!route.replies.empty()) {
          // The last reply repeats: with two replies the third request has next = 2, and min(2, 1)
          // picks the second again.
          reply = route.replies[std::min(route.next, route.replies.size() - 1)];
          route.next++;
        }
        break;
      }
    }
    // The handler runs on a copy after the lock is released. It may therefore call On or Requests
    // itself, which would deadlock under the lock.
    return handler ? handler(r) : reply;
  }

  void Add(Route route) {
    std::lock_guard<std::mutex> lock(mu);
    // Registering the same method and target again replaces the route and restarts its replies.
    // The new route goes to the end, and Answer takes the first match.
    std::erase_if(routes, [&](const Route& r) {
      return r.method == route.method && r.target == route.target;
    });
    routes.push_back(std::move(route));
  }
};

AccountServer::AccountServer() : impl_(std::make_unique<Impl>()) {
  auto serve = [this](const httplib::Request& req, httplib::Response& res) { impl_->Serve(req, res); };
  impl_->server.Get(".*", serve);
  impl_->server.Post(".*", serve);
  impl_->server.Put(".*", serve);
  impl_->server.Patch(".*", serve);
  impl_->server.Delete(".*", serve);
  impl_->server.Options(".*", serve);
  // One request per connection: a kept-alive connection would hold a server
  // thread, and the destructor, until the client goes away.
  impl_->server.set_keep_alive_max_count(1);
  // Binding happens before the thread starts, so the port is known to the test as soon as the
  // constructor returns.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) {
    std::fprintf(stderr, "fake account server: cannot listen on 127.0.0.1\n");
    std::abort();
  }
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Stopping a server that has not started its accept loop yet would be
  // lost, and the loop would then run forever.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AccountServer::~AccountServer() {
  // Stopping makes the accept loop return; the thread must be joined before Impl, which it uses,
  // is destroyed.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string AccountServer::URL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
int AccountServer::Port() const { return impl_->port; }

void AccountServer::On(const std::string& method, const std::string& target, Reply reply) {
  // A list of one reply, so the same answer is given to each request.
  On(method, target, std::vector<Reply>{std::move(reply)});
}

void AccountServer::On(const std::string& method, const std::string& target,
                       std::vector<Reply> replies) {
  Impl::Route route;
  route.method = method;
  route.target = target;
  route.replies = std::move(replies);
  impl_->Add(std::move(route));
}

void AccountServer::On(const std::string& method, const std::string& target, Handler handler) {
  Impl::Route route;
  route.method = method;
  route.target = target;
  route.handler = std::move(handler);
  impl_->Add(std::move(route));
}

void AccountServer::ClearRoutes() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->routes.clear();
}

std::vector<RecordedRequest> AccountServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

std::vector<RecordedRequest> AccountServer::RequestsTo(const std::string& method,
                                                       const std::string& target) const {
  std::vector<RecordedRequest> out;
  // Iterates over a copy from Requests, which takes the lock itself; holding the mutex here as
  // well would deadlock.
  for (const auto& r : Requests()) {
    if (r.method == method && Matches(target, r)) out.push_back(r);
  }
  return out;
}

// Routes keep their place in their reply lists; only the record is emptied.
void AccountServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
}

}  // namespace vyn::testing
