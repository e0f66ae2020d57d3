/*
 * Implements cancellation through a `CancelState` that copies of a context share. `WithCancel`
 * gives the child a state of its own and registers a callback on the parent's, so a cancel travels
 * down from state to state. These links are weak in both directions and keep no context alive.
 * Deadlines do not touch the state: `Err` and `WaitFor` check them against the clock, so a passed
 * deadline runs no callbacks.
 */
#include "common/grpc/vynctx/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyn::vynctx {

const errors::Error& Canceled() {
  static const errors::Error err = errors::New("context canceled");
  return err;
}

const errors::Error& DeadlineExceeded() {
  static const errors::Error err = errors::New("context deadline exceeded");
  return err;
}

namespace internal {

// What a cancellable context and the values copied from it share.
struct CancelState {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  errors::Error err;
  // Ids only grow and the map is sorted by them, so callbacks run in the order they were
  // registered.
  std::map<uint64_t, std::function<void(const errors::Error&)>> callbacks;
  // Starts at 1 because 0 means "not registered", both as the result of `Add` and in
  // `Registration`.
  uint64_t next_id = 1;
  // The link to the parent, dropped once this context is cancelled so that
  // long-lived parents do not collect dead children.
  Registration parent;

  // Registers `cb`; returns 0 (and does not keep it) when already done.
  uint64_t Add(std::function<void(const errors::Error&)>& cb) {
    std::lock_guard lock(mu);
    // Returns before `cb` is moved from, so the caller can still run it itself.
    if (done) return 0;
    uint64_t id = next_id++;
    callbacks.emplace(id, std::move(cb));
    return id;
  }

  // Does nothing for an id that `Cancel` has already taken out of the map.
  void Remove(uint64_t id) {
    std::lock_guard lock(mu);
    callbacks.erase(id);
  }

  void Cancel(const errors::Error& e) {
    std::map<uint64_t, std::function<void(const errors::Error&)>> run;
    // Declared outside the locked block: its destructor locks the parent's state, and must do so
    // only after `mu` is released.
    Registration link;
    {
      std::lock_guard lock(mu);
      // The first cancel wins; a later one neither replaces the error nor runs callbacks again.
      if (done) return;
      done = true;
      err = e;
      run.swap(callbacks);
      link = std::move(parent);
    }
    cv.notify_all();
    // Outside the lock: callbacks cancel children and calls, which may
    // register or unregister on this context again.
    for (auto& [id, cb] : run) cb(e);
  }
};

}  // namespace internal

Registration::Registration(std::shared_ptr<internal::CancelState> state, uint64_t id)
    : state_(state), id_(id) {}

Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  // Without this the destructor of the moved-from object would still see a registration to remove.
  other.id_ = 0;
}

Registration& Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    Reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

Registration::~Registration() { Reset(); }

void Registration::Reset() {
  if (id_ == 0) return;
  if (auto state = state_.lock()) state->Remove(id_);
  id_ = 0;
  state_.reset();
}

const Metadata& Context::OutgoingMetadata() const {
  static const Metadata empty;
  return md_ ? *md_ : empty;
}

Context Context::WithOutgoingMetadata(Metadata md) const {
  Context c = *this;
  c.md_ = std::make_shared<const Metadata>(std::move(md));
  return c;
}

Context Context::WithPeer(Peer peer) const {
  Context c = *this;
  c.peer_ = std::move(peer);
  return c;
}

bool Context::Done() const { return static_cast<bool>(Err()); }

errors::Error Context::Err() const {
  if (state_) {
    std::lock_guard lock(state_->mu);
    // Checked before the deadline, so a context that was cancelled keeps that error after its
    // deadline passes too.
    if (state_->done) return state_->err;
  }
  if (deadline_ && std::chrono::system_clock::now() >= *deadline_) return DeadlineExceeded();
  return errors::Error();
}

errors::Error Context::WaitFor(std::chrono::nanoseconds d) const {
  auto end = std::chrono::steady_clock::now() + d;
  // Carries the wall-clock deadline over to the steady clock as time left: with 10 ms left and `d`
  // of one hour, the wait ends after 10 ms.
  if (deadline_) {
    auto left = *deadline_ - std::chrono::system_clock::now();
    end = std::min(end, std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(left));
  }
  if (state_) {
    std::unique_lock lock(state_->mu);
    // The predicate is tested before the first wait, so an already cancelled context returns at
    // once and a spurious wakeup does not end the wait.
    state_->cv.wait_until(lock, end, [&] { return state_->done; });
    if (state_->done) return state_->err;
  } else {
    std::this_thread::sleep_until(end);
  }
  return Err();
}

Registration Context::OnCancel(std::function<void(const errors::Error&)> callback) const {
  if (!state_) return Registration();
  uint64_t id = state_->Add(callback);
  if (id == 0) {
    // `Add` has released the lock by now, which `Err` needs to take. The callback runs on the
    // caller's thread.
    callback(Err());
    return Registration();
  }
  return Registration(state_, id);
}

void Context::AfterCancel(std::function<void(const errors::Error&)> callback) const {
  if (!state_) return;
  if (state_->Add(callback) == 0) callback(Err());
}

std::pair<Context, CancelFunc> WithCancel(const Context& parent) {
  auto state = std::make_shared<internal::CancelState>();
  Context child = parent;
  child.state_ = state;
  std::weak_ptr<internal::CancelState> weak = state;
  // If the parent has already ended, this runs the callback at once and the child starts out
  // cancelled.
  Registration link = parent.OnCancel([weak](const errors::Error& err) {
    if (auto s = weak.lock()) s->Cancel(err);
  });
  {
    std::lock_guard lock(state->mu);
    // The parent may have cancelled the child since `OnCancel` was called; the link is then of no
    // use and is dropped instead of stored.
    if (!state->done) state->parent = std::move(link);
  }
  return {child, [weak] {
            if (auto s = weak.lock()) s->Cancel(Canceled());
          }};
}

std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Deadline deadline) {
  auto [child, cancel] = WithCancel(parent);
  // The child copied the parent's deadline, so only an earlier one replaces it: 10 ms from the
  // parent and one hour here leaves 10 ms.
  if (!child.deadline_ || deadline < *child.deadline_) child.deadline_ = deadline;
  return {child, cancel};
}

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, std::chrono::nanoseconds timeout) {
  return WithDeadline(parent, std::chrono::system_clock::now() +
                                  std::chrono::duration_cast<std::chrono::system_clock::duration>(timeout));
}

}  // namespace vyn::vynctx
