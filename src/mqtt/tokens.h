// Completion tokens: what every MQTT operation returns instead of a result.
// A token completes once, with or without an error; the caller may wait for
// it, with or without a bound, and read its error afterwards:
//
//   std::shared_ptr<Token> t = client->PublishDownlink(msg);
//   if (!t->WaitTimeout(std::chrono::seconds(5))) ... still pending ...
//   if (errors::Error err = t->Error()) ... failed ...
//
// `SimpleToken` is an operation that failed before anything was sent: it is
// complete from the start. `CompletionToken` is completed later, once, by
// whoever carries the operation out (the broker connection's callbacks, or
// the aggregate of several publications); it can also run callbacks when it
// completes, which is how one token waits for others without a thread.
//
// (The file is tokens.h because the MQTT library's headers include their
// own "mqtt/token.h" through the same include path.)
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "utils/errors/errors.h"

namespace vyn::mqtt {

class Token {
 public:
  virtual ~Token() = default;
  // The operation's error; no error while it is pending or when it succeeded.
  virtual errors::Error Error() const = 0;
  // Blocks until the operation has completed; returns true.
  virtual bool Wait() = 0;
  // Waits at most `timeout`; true when the operation has completed, false
  // when the time ran out first (the token stays pending).
  virtual bool WaitTimeout(std::chrono::nanoseconds timeout) = 0;
};

class SimpleToken : public Token {
 public:
  explicit SimpleToken(errors::Error err) : err_(std::move(err)) {}
  errors::Error Error() const override { return err_; }
  bool Wait() override { return true; }
  bool WaitTimeout(std::chrono::nanoseconds) override { return true; }

 private:
  errors::Error err_;
};

class CompletionToken : public Token {
 public:
  errors::Error Error() const override;
  bool Wait() override;
  bool WaitTimeout(std::chrono::nanoseconds timeout) override;

  // Completes the token with `err` (none for success), wakes every waiter
  // and runs the callbacks of `OnComplete`. Only the first call counts.
  void Complete(errors::Error err);
  bool Completed() const;
  // Runs `callback` with the token's error once it completes: at once, on
  // this thread, when it already has; otherwise on the completing thread.
  void OnComplete(std::function<void(const errors::Error&)> callback);

 private:
  mutable std::mutex mu_;
  std::condition_variable done_cv_;
  bool done_ = false;
  errors::Error err_;
  std::vector<std::function<void(const errors::Error&)>> callbacks_;
};

}  // namespace vyn::mqtt
