// The 1600-pixel copies of the photos on spreads: the photo loader that screen renders read them
// through, and their warming after a build so that the first previews need not make them.
#include <memory>

#include "core/cleanup.h"
#include "gentle/gentle.h"
#include "photo/work_queue.h"
#include "safego/safego.h"
#include "studio/jobs.h"
#include "studio/plan_build.h"
#include "studio/spread_pictures.h"
#include "studio/studio.h"
#include "thumbs/thumbs.h"

namespace studio {

printfile::Loader fromSpreadCopies(const std::string& cacheRoot, const std::string& folder) {
  return [cache = thumbCache{cacheRoot}, folder](const photo::Photo& p) -> core::Result<printfile::Loaded> {
    auto copy = cache.ensure(folder, kSpreadSize, p);
    if (!copy) return core::fail(copy.error());
    auto pixels = thumbs::Decode(*copy);
    if (!pixels) return core::fail(pixels.error());
    // The copy was turned upright when it was made.
    return printfile::Loaded{std::move(*pixels), 0};
  };
}

printfile::Loader fromSpreadCopies(const std::string& cacheRoot, const std::string& folder, neededSizes needed) {
  return [cache = thumbCache{cacheRoot}, folder,
          needed = std::move(needed)](const photo::Photo& p) -> core::Result<printfile::Loaded> {
    auto copy = cache.ensure(folder, kSpreadSize, p);
    if (!copy) return core::fail(copy.error());
    std::function<int(int, int)> shrink;
    if (auto it = needed.find(p.ID); it != needed.end()) {
      shrink = [need = it->second](int width, int height) {
        int by = 8;
        while (by > 1 && (width / by < need.first || height / by < need.second)) by /= 2;
        return by;
      };
    }
    auto pixels = thumbs::Decode(*copy, shrink);
    if (!pixels) return core::fail(pixels.error());
    return printfile::Loaded{std::move(*pixels), 0};
  };
}

int warmingWorkers(int processors) { return std::max(processors / 2, 1); }

void warmSpreadThumbs(Studio& s, const std::set<int64_t>& ids, const std::vector<photo::Photo>& photos,
                      const std::string& folder) {
  warmSpreadThumbs(s, ids, photos, folder, photo::processorCount());
}

void warmSpreadThumbs(Studio& s, const std::set<int64_t>& ids, const std::vector<photo::Photo>& photos,
                      const std::string& folder, int processors) {
  // Each worker has at most one photo in hand: the feeder waits for a free one.
  auto queue = std::make_shared<photo::WorkQueue<photo::Photo>>(1);
  auto background = std::make_shared<gentle::WorkHold>(gentle::Work());
  auto end = [background = std::move(background)] {
    background->release();
    handBackMemory();
  };
  // The last worker to let go of it ends the stretch of background work.
  auto last = std::make_shared<core::Cleanup<decltype(end)>>(std::move(end));
  const thumbCache cache{s.cacheRoot};
  const int workers = warmingWorkers(processors);
  for (int i = 0; i < workers; ++i) {
    s.warming.go("warming spread copies", [queue, last, cache, folder, &goingAway = s.goingAway] {
      gentle::ThreadHold restore = gentle::Thread();
      while (auto p = queue->take()) {
        // The rest of the list is taken off unmade so the feeder ends too.
        if (goingAway) continue;
        // A photo that cannot be copied now is made on first use, or fails there with its reason.
        safego::Run("a photo's copy", [&] { (void)cache.ensure(folder, kSpreadSize, *p); });
      }
      restore.release();
    });
  }
  std::vector<photo::Photo> used;
  for (const photo::Photo& p : photos)
    if (ids.contains(p.ID)) used.push_back(p);
  safego::Go("feeding spread copies", [queue, used = std::move(used)] {
    for (const photo::Photo& p : used) queue->put(p);
    queue->close();
  });
}

}  // namespace studio
