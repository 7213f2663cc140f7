#pragma once
// Plain tasks of the hand-off (a swap of an approval, the fetch of a selection, a download)
// that are awaited as a group before what they reach goes away.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace handoff {

class taskGroup {
 public:
  taskGroup() = default;
  taskGroup(const taskGroup&) = delete;
  taskGroup& operator=(const taskGroup&) = delete;
  ~taskGroup() { wait(); }

  // Starts the work in a failure-safe task of its own and returns at once.
  void go(std::string name, std::function<void()> work);
  // Returns once no task of the group runs.
  void wait();

 private:
  std::mutex mu_;
  std::condition_variable done_;
  int running_ = 0;
};

}  // namespace handoff
