/*
 * Implements a one-time change from pending to done, with one mutex guarding the flag, the error
 * and the queued callbacks.
 */
#include "mqtt/tokens.h"

namespace vyn::mqtt {

errors::Error CompletionToken::Error() const {
  std::lock_guard lock(mu_);
  return err_;
}

bool CompletionToken::Wait() {
  std::unique_lock lock(mu_);
  done_cv_.wait(lock, [this] { return done_; });
  return true;
}

bool CompletionToken::WaitTimeout(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(mu_);
  return done_cv_.wait_for(lock, timeout, [this] { return done_; });
}

bool CompletionToken::Completed() const {
  std::lock_guard lock(mu_);
  return done_;
}

void CompletionToken::Complete(errors::Error err) {
  std::vector<std::function<void(const errors::Error&)>> callbacks;
  {
    std::lock_guard lock(mu_);
    if (done_) return;
    // The error is recorded before the completion is visible, so every
    // thread that sees the completion also sees the error.
    err_ = std::move(err);
    done_ = true;
    // The callbacks are taken out under the lock but run after its release, so a callback may call
    // Error() or Completed() on this token without deadlock.
    callbacks.swap(callbacks_);
  }
  done_cv_.notify_all();
  for (auto& callback : callbacks) callback(err_);
}

void CompletionToken::OnComplete(std::function<void(const errors::Error&)> callback) {
  {
    std::lock_guard lock(mu_);
    // The check and the queuing share one lock, so a callback is either queued before Complete
    // takes the list or run directly below.
    if (!done_) {
      callbacks_.push_back(std::move(callback));
      return;
    }
  }
  callback(err_);
}

}  // namespace vyn::mqtt
