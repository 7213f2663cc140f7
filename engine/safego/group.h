#pragma once
// Named failure-safe tasks that run beside their owner and are awaited as a group: the owner
// waits for them before the members they read go away.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace safego {

class Group {
 public:
  Group() = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() { wait(); }

  // Starts the work in a failure-safe task of its own and returns at once.
  void go(std::string name, std::function<void()> work);
  // Returns once no task of the group runs.
  void wait();

 private:
  std::mutex mu_;
  std::condition_variable done_;
  int running_ = 0;
};

}  // namespace safego
