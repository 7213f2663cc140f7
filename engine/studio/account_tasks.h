#pragma once
// Named tasks that run beside the routes and are awaited as a group: the service waits for them
// before the members they read go away.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace studio {

class accountTasks {
 public:
  accountTasks() = default;
  accountTasks(const accountTasks&) = delete;
  accountTasks& operator=(const accountTasks&) = delete;
  ~accountTasks() { wait(); }

  // Starts the work in a failure-safe task of its own and returns at once.
  void go(std::string name, std::function<void()> work);
  // Returns once no task of the group runs.
  void wait();

 private:
  std::mutex mu_;
  std::condition_variable done_;
  int running_ = 0;
};

}  // namespace studio
