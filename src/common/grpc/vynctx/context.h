// The call context that every remote call of the tool is made with.
//
// A `Context` is an immutable, cheaply copied value. It carries the call's
// outgoing metadata, an optional deadline, optionally the peer of a
// connection, and cancellation shared with the contexts derived from it:
// cancelling a context cancels all contexts made from it, never its parent.
//
//   auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
//   ctx = vynctx::OutgoingContextWithID(ctx, "vynctl");
//   ... rpc::Invoke(*conn, ctx, method, req, &resp) ...
//   cancel();   // ends the call and every wait on ctx at once
//
// Waits on a context (`WaitFor`) end as soon as the context is cancelled or
// its deadline passes, so no task sleeps past the end of its caller.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/errors/errors.h"

namespace vyn::vynctx {

// Outgoing call metadata: lower-case key -> values, in the order they are sent.
using Metadata = std::map<std::string, std::vector<std::string>>;

// The peer of a connection: its remote address ("127.0.0.1:1234") and, when
// the connection is secured, the authentication type ("tls").
struct Peer {
  std::string address;
  std::string auth_type;
};

using Deadline = std::chrono::system_clock::time_point;

// The error of a cancelled context: "context canceled" (compare by identity).
const errors::Error& Canceled();
// The error of a context whose deadline passed: "context deadline exceeded".
const errors::Error& DeadlineExceeded();

namespace internal {
struct CancelState;
}

// Keeps a callback registered on a context; dropping it unregisters the
// callback (a callback already running finishes).
class Registration {
 public:
  Registration() = default;
  Registration(std::shared_ptr<internal::CancelState> state, uint64_t id);
  Registration(Registration&& other) noexcept;
  Registration& operator=(Registration&& other) noexcept;
  ~Registration();

 private:
  void Reset();
  std::weak_ptr<internal::CancelState> state_;
  uint64_t id_ = 0;
};

class Context {
 public:
  // The background context: no metadata, no deadline, never ends.
  Context() = default;

  const Metadata& OutgoingMetadata() const;
  // A child that carries `md` as its whole outgoing metadata.
  Context WithOutgoingMetadata(Metadata md) const;

  const std::optional<Peer>& GetPeer() const { return peer_; }
  Context WithPeer(Peer peer) const;

  const std::optional<Deadline>& GetDeadline() const { return deadline_; }

  // True once the context was cancelled or its deadline passed.
  bool Done() const;
  // No error while the context lasts; afterwards `Canceled()` or
  // `DeadlineExceeded()`.
  errors::Error Err() const;

  // Waits `d`, or less when the context ends first. Returns the context's
  // error when it ended, no error when the whole time passed.
  errors::Error WaitFor(std::chrono::nanoseconds d) const;

  // Runs `callback` once, with the context's error, when the context is
  // cancelled (at once when it already is). A deadline alone does not run
  // it: calls hand their deadline to the transport. The callback must own
  // what it touches; it may run shortly after the registration is dropped.
  [[nodiscard]] Registration OnCancel(std::function<void(const errors::Error&)> callback) const;
  // The same, kept until the context is cancelled.
  void AfterCancel(std::function<void(const errors::Error&)> callback) const;

  // Identity: both values are the very same context.
  friend bool operator==(const Context& a, const Context& b) {
    return a.state_ == b.state_ && a.md_ == b.md_ && a.peer_.has_value() == b.peer_.has_value() &&
           a.deadline_ == b.deadline_;
  }

 private:
  friend std::pair<Context, std::function<void()>> WithCancel(const Context&);
  friend std::pair<Context, std::function<void()>> WithDeadline(const Context&, Deadline);

  std::shared_ptr<internal::CancelState> state_;  // null: never cancelled
  std::shared_ptr<const Metadata> md_;
  std::optional<Peer> peer_;
  std::optional<Deadline> deadline_;
};

using CancelFunc = std::function<void()>;

inline Context Background() { return Context(); }

// A child of `parent` that ends when `cancel` is called or `parent` ends.
// Calling `cancel` more than once is harmless.
std::pair<Context, CancelFunc> WithCancel(const Context& parent);
// The same with a deadline (the earlier of this and the parent's).
std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Deadline deadline);
std::pair<Context, CancelFunc> WithTimeout(const Context& parent, std::chrono::nanoseconds timeout);

}  // namespace vyn::vynctx
