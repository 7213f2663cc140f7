#pragma once
// A queue of jobs with a bounded number of waiting entries, shared by a caller that puts and
// workers that take, and the processor count that sizes the worker pools.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace photo {

// Processors this process may run on (at least 1).
int processorCount();

template <class T>
class WorkQueue {
 public:
  // room: how many entries may wait; at least one.
  explicit WorkQueue(size_t room) : room_(room < 1 ? 1 : room) {}

  // Waits while the queue is full. Putting into a closed queue drops the entry.
  void put(T v) {
    std::unique_lock lock(mu_);
    not_full_.wait(lock, [&] { return closed_ || items_.size() < room_; });
    if (closed_) return;
    items_.push_back(std::move(v));
    not_empty_.notify_one();
  }
  // The next entry, or nothing once the queue is closed and empty.
  std::optional<T> take() {
    std::unique_lock lock(mu_);
    not_empty_.wait(lock, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    not_full_.notify_one();
    return v;
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    not_empty_.notify_all();
    not_full_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable not_full_, not_empty_;
  std::deque<T> items_;
  size_t room_;
  bool closed_ = false;
};

}  // namespace photo
