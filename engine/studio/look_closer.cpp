// The look-closer pass: after a shoot opens, the photo AI looks at every photo the quick reading
// judged, in the background, while the photographer already works on the album.
#include <memory>
#include <mutex>
#include <stop_token>

#include "core/cleanup.h"
#include "core/thread.h"
#include "photo/photo_ai.h"
#include "photo/work_queue.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/jobs.h"
#include "studio/passes.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

std::chrono::steady_clock::time_point passNow(const Studio& s) {
  return s.afterShoot.passClock ? s.afterShoot.passClock() : std::chrono::steady_clock::now();
}

// One photo through the photo AI inside the failure-safe runner: the photo with its readings,
// or unchanged when the photo AI could not look at it.
photo::Photo lookedAt(const Studio& s, const photo::Photo& p) {
  photo::Photo out = p;
  safego::Run("looking at a photo", [&] {
    auto [looked, err] = s.afterShoot.lookCloserAt ? s.afterShoot.lookCloserAt(p) : photo::LookCloser(p);
    if (!err) out = std::move(looked);
  });
  return out;
}

void handlePhotoAIRetry(Studio& s, Response& w, const Request&) {
  if (auto failed = clearAIFailure(s)) startLookingCloser(s, failed->first, failed->second);
  sendJSON(w, core::json::Value::object());
}

}  // namespace

void startLookingCloser(Studio& s, const std::string& folder, const std::string& key) {
  s.passWork.go("the photo AI", [&s, folder, key] {
    safego::Run("the photo AI", [&] { lookCloser(s, folder, key); });
    handBackMemory();
  });
}

void lookCloser(Studio& s, const std::string& folder, const std::string& key) {
  if (!fetchPhotoAI(s, key)) {
    setAI(s, key, [](aiProgress& p) {
      p.stage = "failed";
      p.error = kPhotoAIFetchFailed;
    });
    return;
  }
  // Stamps from before the looking: a file changed meanwhile makes the memory stale.
  const fileStamps stamps = folderStamps(folder).value_or(fileStamps{});
  std::vector<photo::Photo> todo = photosToLookAt(s, key);
  if (todo.empty()) {
    setAI(s, key, [](aiProgress& p) { p.stage = "done"; });
    return;
  }
  setAI(s, key, [n = static_cast<int64_t>(todo.size())](aiProgress& p) {
    p.stage = "looking";
    p.done = 0;
    p.total = n;
  });
  if (!lookAt(s, key, todo)) return;
  const std::string now = realignClocks(s, key);
  setAI(s, now, [](aiProgress& p) { p.stage = "done"; });
  if (auto shoot = shootCopy(s, now)) rememberShoot(s, folder, stamps, *shoot);
}

core::Status fetchPhotoAI(Studio& s, const std::string& key) {
  std::lock_guard fetching(modelFetchLock());
  const int64_t missing = s.afterShoot.photoAIToFetch ? s.afterShoot.photoAIToFetch() : photo::PhotoAINeeds().toFetch;
  if (missing <= 0) return {};
  setAI(s, key, [](aiProgress& p) { p.stage = "fetching"; });
  auto progress = [&s, &key](int64_t done, int64_t total) {
    setAI(s, key, [done, total](aiProgress& p) {
      p.done = done;
      p.total = total;
    });
  };
  // Never cancelled: the files are wanted whatever becomes of this shoot.
  return s.afterShoot.fetchPhotoAI ? s.afterShoot.fetchPhotoAI(progress) : photo::FetchPhotoAI(std::stop_token{}, progress);
}

std::vector<photo::Photo> photosToLookAt(Studio& s, const std::string& key) {
  std::lock_guard lock(s.mu);
  std::vector<photo::Photo> out;
  if (key != s.sess.shootKey) return out;
  for (const photo::Photo& p : s.sess.shoot) {
    if (p.Judged && !photo::LookedNow(p)) out.push_back(p);
  }
  return out;
}

bool lookAt(Studio& s, const std::string& key, const std::vector<photo::Photo>& photos) {
  // Room for one entry each: a worker holds one photo at a time, and a finished photo waits
  // until it is collected.
  photo::WorkQueue<photo::Photo> todo(1), done(1);
  std::vector<core::JThread> tasks;
  // However this ends, both queues are closed before the tasks are awaited, so none of them
  // stays blocked on a queue nobody serves any more.
  core::Cleanup closeAll{[&todo, &done, &tasks] {
    todo.close();
    done.close();
    tasks.clear();
  }};

  const int workers = photo::PhotoAIWorkers();
  std::vector<core::JThread> lookers;
  for (int i = 0; i < workers; ++i) {
    lookers.emplace_back([&s, &todo, &done] {
      while (auto p = todo.take()) done.put(lookedAt(s, *p));
    });
  }
  tasks.emplace_back([&s, &key, &photos, &todo] {
    core::Cleanup closeTodo{[&todo] { todo.close(); }};
    safego::Run("feeding the photo AI", [&] {
      for (const photo::Photo& p : photos) {
        if (!stillOpen(s, key)) return;
        todo.put(p);
      }
    });
  });
  tasks.emplace_back([lookers = std::move(lookers), &done]() mutable {
    lookers.clear();  // joins every worker
    done.close();
  });
  return collectBatches([&done] { return done.take(); },
                        [&s, &key](std::vector<photo::Photo> batch) { return mergeLooked(s, key, batch); },
                        [&s] { return passNow(s); }, kMergeEvery);
}

bool collectBatches(const std::function<std::optional<photo::Photo>()>& next,
                    const std::function<bool(std::vector<photo::Photo>)>& merge,
                    const std::function<std::chrono::steady_clock::time_point()>& now,
                    std::chrono::steady_clock::duration every) {
  std::vector<photo::Photo> batch;
  auto started = now();
  while (auto r = next()) {
    batch.push_back(std::move(*r));
    if (now() - started < every) continue;
    if (!merge(std::move(batch))) {
      // Taken and dropped, so that no worker stays blocked on a full queue.
      while (next()) {
      }
      return false;
    }
    batch.clear();
    started = now();
  }
  return merge(std::move(batch));
}

bool mergeLooked(Studio& s, const std::string& key, const std::vector<photo::Photo>& batch) {
  std::lock_guard lock(s.mu);
  session& sess = s.sess;
  if (key != sess.shootKey) return false;
  const auto n = static_cast<int64_t>(sess.shoot.size());
  for (const photo::Photo& p : batch) {
    if (p.ID < 0 || p.ID >= n || sess.shoot[p.ID].Path != p.Path) continue;
    sess.shoot[p.ID] = p;
    if (p.Looked) ++sess.photoAI.looked;
  }
  // Every handled photo counts, merged or not.
  sess.photoAI.done += static_cast<int64_t>(batch.size());
  return true;
}

bool stillOpen(Studio& s, const std::string& key) {
  std::lock_guard lock(s.mu);
  return key == s.sess.shootKey;
}

void setAI(Studio& s, const std::string& key, const std::function<void(aiProgress&)>& change) {
  std::lock_guard lock(s.mu);
  if (key == s.sess.shootKey) change(s.sess.photoAI);
}

std::optional<std::vector<photo::Photo>> shootCopy(Studio& s, const std::string& key) {
  std::lock_guard lock(s.mu);
  if (key != s.sess.shootKey) return std::nullopt;
  return s.sess.shoot;
}

std::optional<std::pair<std::string, std::string>> clearAIFailure(Studio& s) {
  std::lock_guard lock(s.mu);
  aiProgress& p = s.sess.photoAI;
  if (p.stage != "failed") return std::nullopt;
  p.stage = "fetching";
  p.done = 0;
  p.total = 0;
  p.error.clear();
  return std::pair{s.sess.folder, s.sess.shootKey};
}

void addPhotoAIRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/photo-ai/retry", withStudio(s, handlePhotoAIRetry));
}

}  // namespace studio
