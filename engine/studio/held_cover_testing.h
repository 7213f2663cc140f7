#pragma once
// A cover engine for tests that hold the making of the shoot's AI cache midway, as a long making
// of a large shoot's cache would: its search for the couple (the base engine's) waits until the
// test lets it through.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "studio/edit/analysis.h"

namespace studio::heldcover {

template <class Base = coverAnswers>
struct heldCouple : Base {
  struct gate {
    std::mutex mu;
    std::condition_variable changed;
    bool entered = false, open = false;
  };
  std::shared_ptr<gate> g = std::make_shared<gate>();
  couple findCouple(const peopleFound& people, std::string_view kind, int64_t photos) const override {
    std::unique_lock lock(g->mu);
    g->entered = true;
    g->changed.notify_all();
    g->changed.wait(lock, [&] { return g->open; });
    return Base::findCouple(people, kind, photos);
  }
  bool waitUntilEntered() {
    std::unique_lock lock(g->mu);
    return g->changed.wait_for(lock, std::chrono::seconds(20), [&] { return g->entered; });
  }
  void letThrough() {
    std::lock_guard lock(g->mu);
    g->open = true;
    g->changed.notify_all();
  }
};

}  // namespace studio::heldcover
