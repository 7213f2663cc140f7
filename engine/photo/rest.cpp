#include "photo/rest.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "memory/memory.h"
#include "photo/onnx.h"
#include "safego/safego.h"

namespace photo {
namespace {

// A read-write lock in which a waiting writer goes first: once the rest waits, new work waits
// behind it, so a busy stream of AI work cannot put the rest off for ever.
class aiLock {
 public:
  void lockShared() {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
  }
  void unlockShared() {
    std::lock_guard l(mu_);
    if (--readers_ == 0) cv_.notify_all();
  }
  void lock() {
    std::unique_lock l(mu_);
    ++writersWaiting_;
    cv_.wait(l, [&] { return !writing_ && readers_ == 0; });
    --writersWaiting_;
    writing_ = true;
  }
  void unlock() {
    std::lock_guard l(mu_);
    writing_ = false;
    cv_.notify_all();
  }
  bool writerWaiting() {
    std::lock_guard l(mu_);
    return writersWaiting_ > 0;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int readers_ = 0;
  int writersWaiting_ = 0;
  bool writing_ = false;
};

// Process-wide state lives on the heap and is never destroyed, so that a watcher still asleep
// when the process ends never touches a destroyed object.
struct restState {
  aiLock lock;
  std::atomic<int64_t> lastUse{0};  // monotonic nanoseconds
  std::atomic<int32_t> watching{0};
  std::atomic<int> holders{0};  // AI work in progress
  std::atomic<int64_t> lookMs{15000};
  std::atomic<int64_t> idleMs{60000};
  std::atomic<int> rests{0};
  std::atomic<int> started{0};
  std::mutex partsMu;
  std::array<std::function<void()>, 3> parts;
};

restState& state() {
  static restState* s = new restState;
  return *s;
}

int64_t monotonicNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void startWatcher() {
  state().started.fetch_add(1);
  safego::Go("resting the AI", waitToRest);
}

}  // namespace

aiHold usingAI() {
  auto& s = state();
  s.lock.lockShared();
  s.holders.fetch_add(1);
  markUsed();
  return aiHold(stopUsingAI{});
}

void stopUsingAI::operator()() const {
  markUsed();
  state().holders.fetch_sub(1);
  state().lock.unlockShared();
}

void markUsed() {
  auto& s = state();
  s.lastUse.store(monotonicNow());
  int32_t idle = 0;
  if (s.watching.compare_exchange_strong(idle, 1)) startWatcher();
}

void waitToRest() {
  auto& s = state();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(s.lookMs.load()));
    // Work in progress counts as use: a rest decided during long work would otherwise wait
    // for the hold and fall right after the work ends instead of a full idle time later.
    if (s.holders.load() > 0 || monotonicNow() - s.lastUse.load() < s.idleMs.load() * 1000000) continue;
    int64_t t = monotonicNow();
    letAIRest();
    s.watching.store(0);
    if (s.lastUse.load() < t) return;
    int32_t idle = 0;
    if (!s.watching.compare_exchange_strong(idle, 1)) return;
  }
}

bool aiRestWaiting() { return state().lock.writerWaiting(); }

void letAIRest() {
  auto& s = state();
  s.lock.lock();
  std::array<std::function<void()>, 3> parts;
  {
    std::lock_guard l(s.partsMu);
    parts = s.parts;
  }
  // Every part that owns sessions goes before the runtime their sessions belong to.
  for (const auto& letGo : parts) {
    if (letGo) letGo();
  }
  letONNXRuntimeGo();
  s.rests.fetch_add(1);
  s.lock.unlock();
  memory::HandBack();
}

void onRest(restingPart part, std::function<void()> letGo) {
  auto& s = state();
  std::lock_guard l(s.partsMu);
  s.parts[static_cast<size_t>(part)] = std::move(letGo);
}

void setRestTiming(std::chrono::milliseconds look, std::chrono::milliseconds idle) {
  state().lookMs.store(look.count());
  state().idleMs.store(idle.count());
}

bool aiWatcherRunning() { return state().watching.load() != 0; }

int aiRests() { return state().rests.load(); }

int aiWatchersStarted() { return state().started.load(); }

}  // namespace photo
