#include "photo/rest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "photo/models.h"
#include "photo/onnx.h"
#include "photo/onnx_session.h"
#include "photo/onnx_testing.h"

namespace photo {
namespace {

using namespace std::chrono_literals;
using onnxtest::sourceShare;
using onnxtest::tempHome;

// The watcher rests at its first look after 150 ms without use, so normally within about 170 ms,
// far below the default limit of waitFor.
constexpr auto kLook = 20ms;
constexpr auto kIdle = 150ms;

// Running out of time returns false and fails nothing by itself, so callers that depend on the
// condition must assert it.
template <class F>
bool waitFor(F done, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Stands in for the AI parts: each owns a session of the carried face finder and notes when it
// is let go, and whether the runtime was still there at that moment.
struct fakeParts {
  // Guards the three members below, since the hooks run on whichever thread performs the rest.
  std::mutex mu;
  std::vector<std::string> order;
  std::vector<bool> runtimeThere;
  std::unique_ptr<ortSession> session;

  fakeParts() {
    const std::pair<restingPart, const char*> parts[] = {
        {restingPart::photoAI, "photo AI"}, {restingPart::beauty, "beauty"}, {restingPart::fastFinder, "fast finder"}};
    for (auto [part, name] : parts) {
      // The hook keeps a pointer to this object, so it must be uninstalled before the object goes
      // away.
      onRest(part, [this, name = std::string(name)] {
        std::lock_guard l(mu);
        order.push_back(name);
        runtimeThere.push_back(onnxRuntimeLoaded());
        if (name == "photo AI" && session) {
          session->close();
          session.reset();
        }
      });
    }
  }
  ~fakeParts() {
    // The watcher may be calling these hooks; they go only once it has finished.
    waitFor([] { return !aiWatcherRunning(); });
    // letAIRest skips an empty function.
    for (auto part : {restingPart::photoAI, restingPart::beauty, restingPart::fastFinder}) onRest(part, nullptr);
  }
  // What the photo AI does on first need: the runtime, then its session.
  void load() {
    auto rt = runtimeForAI();
    ASSERT_TRUE(rt) << rt.error().message();
    auto s = loadSized(**rt, yunetModel, {"cls_8"});
    ASSERT_TRUE(s) << s.error().message();
    std::lock_guard l(mu);
    session = std::move(*s);
  }
  bool loaded() {
    std::lock_guard l(mu);
    return session != nullptr;
  }
};

class Resting : public ::testing::Test {
 protected:
  void SetUp() override {
    setBundleFolder(sourceShare());
    setRestTiming(kLook, kIdle);
    // Start from a rested AI with no watcher.
    ASSERT_TRUE(waitFor([] { return !aiWatcherRunning(); }));
  }
  void TearDown() override {
    waitFor([] { return !aiWatcherRunning(); });
    letAIRest();
    setBundleFolder(std::nullopt);
  }
  tempHome home_;
};

TEST_F(Resting, IdleAIIsLetGoInOrderAndComesBack) {
  fakeParts parts;
  // The second round shows that parts load again after a rest and that a new watcher starts.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int rests = aiRests();
    {
      auto done = usingAI();
      parts.load();
      EXPECT_TRUE(aiWatcherRunning());
      done.release();
      done.release();  // a second call does nothing
    }
    EXPECT_TRUE(onnxRuntimeLoaded());
    ASSERT_TRUE(waitFor([&] { return aiRests() > rests; }));
    // The rest counter rises inside letAIRest, before the watcher clears its flag, so both waits
    // are needed.
    ASSERT_TRUE(waitFor([] { return !aiWatcherRunning(); }));
    EXPECT_FALSE(onnxRuntimeLoaded());
    EXPECT_FALSE(parts.loaded());
    std::lock_guard l(parts.mu);
    EXPECT_EQ(parts.order, (std::vector<std::string>{"photo AI", "beauty", "fast finder"}));
    EXPECT_EQ(parts.runtimeThere, (std::vector<bool>{true, true, true}));
    parts.order.clear();
    parts.runtimeThere.clear();
  }
}

TEST_F(Resting, WorkInProgressIsNeverInterrupted) {
  fakeParts parts;
  int rests = aiRests();
  auto done = usingAI();
  parts.load();
  // Four idle times pass, but the watcher skips its rest while a hold is out.
  std::this_thread::sleep_for(kIdle * 4);
  EXPECT_EQ(aiRests(), rests);
  EXPECT_TRUE(parts.loaded());
  EXPECT_TRUE(onnxRuntimeLoaded());
  auto released = std::chrono::steady_clock::now();
  done.release();
  ASSERT_TRUE(waitFor([&] { return aiRests() > rests; }));
  // Releasing marks a new use, so the idle time counts from here and not from the start of the
  // work.
  EXPECT_GE(std::chrono::steady_clock::now() - released, kIdle);
  EXPECT_FALSE(parts.loaded());
}

TEST_F(Resting, NewWorkWaitsBehindAWaitingRest) {
  fakeParts parts;
  int rests = aiRests();
  auto first = usingAI();
  parts.load();
  // letAIRest blocks until the first hold is given up, so it needs its own thread.
  std::thread rest([] { letAIRest(); });
  ASSERT_TRUE(waitFor([] { return aiRestWaiting(); }));  // the rest now waits for the first work
  std::atomic<bool> secondIn{false};
  std::atomic<int> restsSeenBySecond{-1};
  std::atomic<bool> reloaded{false};
  std::thread second([&] {
    auto done = usingAI();
    secondIn = true;
    restsSeenBySecond = aiRests();
    reloaded = !parts.loaded();
    parts.load();
    done.release();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(secondIn.load()) << "new work went ahead of a waiting rest";
  first.release();
  rest.join();
  second.join();
  // The counter rises before the rest gives up the lock, so the second work is bound to see it.
  EXPECT_EQ(restsSeenBySecond.load(), rests + 1);
  EXPECT_TRUE(reloaded.load());
  EXPECT_TRUE(parts.loaded());
  EXPECT_TRUE(aiWatcherRunning());
}

TEST_F(Resting, ConcurrentUsesStartOneWatcher) {
  int started = aiWatchersStarted();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { markUsed(); });
  for (auto& t : threads) t.join();
  // All eight compete to change the watching flag from 0 to 1, and only the winner starts a
  // watcher.
  EXPECT_EQ(aiWatchersStarted(), started + 1);
  EXPECT_TRUE(aiWatcherRunning());
  // A rest with nothing loaded is harmless.
  ASSERT_TRUE(waitFor([] { return !aiWatcherRunning(); }));
  EXPECT_FALSE(onnxRuntimeLoaded());
}

}  // namespace
}  // namespace photo
