// Choosing a share of the photos: when an album uses N of its folder's M photos, the photos worth
// considering are scored for beauty before the shoot opens, so the first build can choose well.
#include <algorithm>
#include <thread>

#include "core/cleanup.h"
#include "photo/beauty.h"
#include "photo/scan.h"
#include "pick/pick.h"
#include "picture/picture.h"
#include "studio/shoot.h"
#include "studio/studio.h"
#include "thumbs/thumbs.h"

namespace studio {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Names the slot's stage; the stage goes back to empty on every way out.
auto stageUntilDone(backgroundJob& slot, std::string stage) {
  // The caller must keep the returned object in a variable, since dropping it would clear the
  // stage at once. It refers to the slot, which has to outlive it.
  slot.setStage(std::move(stage));
  return core::Cleanup{[&slot] { slot.setStage(""); }};
}

}  // namespace

// Returns how many photos to choose, or 0 when there is nothing to score: 40 of 100 gives 40, but
// 100 of 100 gives 0. A single photo with a score already counts as scored, so the work is not
// repeated.
int64_t choosesFrom(Studio& s, const std::string& albumID, const std::vector<photo::Photo>& photos) {
  if (albumID.empty()) return 0;
  auto record = s.library->Get(albumID);
  if (!record) return 0;
  if (record->use <= 0 || record->use >= static_cast<int64_t>(photos.size())) return 0;
  for (const photo::Photo& p : photos) {
    if (p.Beauty != 0) return 0;
  }
  return record->use;
}

std::string choosingOf(Studio& s, const std::string& albumID) {
  auto record = albumID.empty() ? std::nullopt : s.library->Get(albumID);
  return record && record->choosing == "balanced" ? "balanced" : "";
}

std::optional<photo::Image> spreadCopyOf(Studio& s, const std::string& folder, const photo::Photo& p) {
  auto decoded = thumbs::Decode(thumbCache{s.cacheRoot}.path(folder, p.Path, kSpreadSize));
  if (!decoded) return std::nullopt;
  return picture::toImage(std::move(*decoded));
}

// Scores only the photos pick::Weighed selects and returns the full list in its old order. Being
// stopped is the only failure; if the fetch or the scoring fails otherwise, the photos come back
// unscored so the shoot can still open.
core::Result<std::vector<photo::Photo>> scoreBeauty(Studio& s, const std::string& folder, int64_t n,
                                                    const std::string& mode, const std::vector<photo::Photo>& photos) {
  const int64_t toFetch = s.afterShoot.beautyToFetch ? s.afterShoot.beautyToFetch() : photo::BeautyNeeds().toFetch;
  if (toFetch > 0) {
    core::Status fetched;
    {
      // The lock comes before the stage, so "fetching" is not shown while waiting for another
      // fetch.
      std::lock_guard fetching(modelFetchLock());
      auto stage = stageUntilDone(s.scan, "fetching");
      fetched = photo::FetchBeauty(s.scan.context(), [&s](int64_t done, int64_t total) {
        s.scan.report(done / kMiB, total / kMiB);
      });
    }
    // Asked before the fetch's own status, or a stopped fetch would pass for a failed one and
    // return photos.
    if (s.scan.stopped()) return core::fail(photo::ErrStopped);
    if (!fetched) return photos;
  }

  auto stage = stageUntilDone(s.scan, "choosing");
  const pick::Positions weighed = pick::Weighed(photos, n, mode);
  std::vector<photo::Photo> copies;
  copies.reserve(weighed.size());
  for (int64_t at : weighed) copies.push_back(photos[static_cast<size_t>(at)]);
  // Half the processors but at least two; hardware_concurrency may answer 0 when the number is
  // unknown.
  const int workers = std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2);
  const auto score = s.afterShoot.beautyScorer ? s.afterShoot.beautyScorer : decltype(s.afterShoot.beautyScorer)(photo::ScoreBeauty);
  auto [scored, err] = score(
      copies, [&s, &folder](const photo::Photo& p) { return spreadCopyOf(s, folder, p); }, workers,
      [&s](int done, int total) { s.scan.report(done, total); }, [&s] { return s.scan.stopped(); });
  if (err) {
    if (err->is(photo::ErrStopped) || s.scan.stopped()) return core::fail(photo::ErrStopped);
    return photos;
  }
  std::vector<photo::Photo> out = photos;
  // scored[i] belongs to the photo at weighed[i], since the copies were made in that order.
  for (size_t i = 0; i < weighed.size() && i < scored.size(); ++i) {
    out[static_cast<size_t>(weighed[i])].Beauty = scored[i].Beauty;
  }
  return out;
}

}  // namespace studio
