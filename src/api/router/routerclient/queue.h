// The bounded first-in first-out queues between the caller of a gateway's
// streams and the background tasks that serve it. Offering never blocks: a
// full (or closed) queue refuses the item and the offerer drops it with a
// Warn line. Taking waits, but every wait also ends when the queue is closed,
// and the worker's wait on its two queues also ends with its context.
//
//   Queue<int> q(10);
//   q.Offer(1);                       // true; false once ten items wait
//   Received<int> r = q.Receive(std::chrono::seconds(2));
//   r.item  // 1; empty with r.closed when the queue was closed and drained
//
// Several queues may share one `Wakeup`, so that one task can wait for the
// first of them to hold something.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vyn::routerclient {

// A generation counter that waiters watch for change: whoever makes
// something ready bumps it, a waiter sleeps until it differs from the value
// it saw before looking.
class Wakeup {
 public:
  uint64_t Generation() {
    std::lock_guard lock(mu_);
    return generation_;
  }
  void Notify() {
    {
      std::lock_guard lock(mu_);
      ++generation_;
    }
    changed_.notify_all();
  }
  // Returns once the generation differs from `seen`.
  void WaitPast(uint64_t seen) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return generation_ != seen; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
};

// What a timed receive got: the next item, or none because the queue is
// closed and empty (`closed`) or because the time ran out.
template <class T>
struct Received {
  std::optional<T> item;
  bool closed = false;
};

template <class T>
class Queue {
 public:
  // A capacity below 1 counts as 1: a queue that refuses everything would
  // lose every message.
  explicit Queue(std::ptrdiff_t capacity, std::shared_ptr<Wakeup> wakeup = nullptr)
      : capacity_(capacity < 1 ? 1 : static_cast<size_t>(capacity)), wakeup_(std::move(wakeup)) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Adds the item unless the queue is full or closed; never blocks. Returns
  // whether it was added.
  bool Offer(T item) {
    {
      std::lock_guard lock(mu_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
    if (wakeup_) wakeup_->Notify();
    return true;
  }

  // The oldest item, or none when the queue is empty.
  std::optional<T> TryTake() {
    std::lock_guard lock(mu_);
    return PopLocked();
  }

  // Waits at most `timeout` for the oldest item.
  Received<T> Receive(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mu_);
    ready_.wait_for(lock, timeout, [&] { return closed_ || !items_.empty(); });
    Received<T> out;
    out.item = PopLocked();
    out.closed = !out.item && closed_;
    return out;
  }

  // Refuses later offers and ends every receive once the queue is drained.
  // Items still queued stay receivable. Closing again is harmless.
  void Close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    ready_.notify_all();
    if (wakeup_) wakeup_->Notify();
  }

  bool Closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }
  size_t Len() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }
  size_t Capacity() const { return capacity_; }

 private:
  std::optional<T> PopLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    return item;
  }

  const size_t capacity_;
  const std::shared_ptr<Wakeup> wakeup_;
  mutable std::mutex mu_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace vyn::routerclient
