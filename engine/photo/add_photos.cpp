/*
 * Reads new files and merges them into an existing shoot's records. AddToShoot reads the files,
 * rescales their sharpness, appends them to a copy of the shoot, fixes camera clocks, then sorts
 * and renumbers. Clock fixing must come before sorting, because it tells old from new by position
 * and changes the times.
 */
#include "photo/add_photos.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "photo/camera_clocks.h"
#include "photo/measures.h"
#include "photo/read.h"
#include "photo/story_order.h"

namespace photo {
namespace {

constexpr size_t kSharpnessEstimates = 3;

}  // namespace

std::optional<double> typicalSharpness(const std::vector<Photo>& shoot, const ScanOptions& options) {
  std::vector<double> estimates;
  for (const auto& p : shoot) {
    if (estimates.size() >= kSharpnessEstimates) break;
    double s = p.Sharpness;
    if (!p.Judged || p.Missing || !(s > 0 && s < 1)) continue;
    struct stat st {};
    if (::stat(p.Path.c_str(), &st) != 0) continue;
    // A plain re-read: no faces, no callbacks, no budget.
    ScanOptions again;
    again.DecodeWhenNoPreview = options.DecodeWhenNoPreview;
    again.FacesLater = true;
    auto read = readPhoto(p.Path, again);
    if (!read || !(read->Sharpness > 0)) continue;
    // A stored score is s = x / (0.5 + x), where x is raw sharpness over the typical value, so x =
    // 0.5s / (1 - s). A score of 0.75 gives x = 1.5, and a raw re-read of 30 then puts the typical
    // value at 20. Scores of 0 and 1 are skipped above, as they cannot be inverted usefully.
    estimates.push_back(read->Sharpness / (0.5 * s / (1 - s)));
  }
  if (estimates.empty()) return std::nullopt;
  std::sort(estimates.begin(), estimates.end());
  // The median, so one odd estimate among three does not decide; with two, the larger is taken.
  return estimates[estimates.size() / 2];
}

void onShootScale(std::vector<Photo>& added, const std::vector<Photo>& shoot, const ScanOptions& options) {
  auto typical = typicalSharpness(shoot, options);
  if (!typical) {
    normaliseSharpness(added);
    return;
  }
  for (auto& p : added) {
    double x = p.Sharpness / *typical;
    p.Sharpness = x / (0.5 + x);
  }
}

void alignAddedCameras(std::vector<Photo>& combined, size_t n) {
  std::set<std::string> known;
  std::map<std::string, Duration> knownShifts;
  for (size_t i = 0; i < n && i < combined.size(); ++i) {
    known.insert(combined[i].Camera);
    if (combined[i].ClockFix.count() != 0) knownShifts[combined[i].Camera] = combined[i].ClockFix;
  }
  for (size_t i = n; i < combined.size(); ++i) {
    Photo& p = combined[i];
    auto it = knownShifts.find(p.Camera);
    // Photos without a camera name or a time are left alone, as there is nothing to match or to
    // shift.
    if (it == knownShifts.end() || p.Camera.empty() || !p.HasTime) continue;
    p.TakenAt = p.TakenAt.add_ns(it->second.count());
    p.ClockFix = it->second;
  }
  // Cameras the shoot already had keep their shifts as they stand; only new ones are matched.
  alignCamerasExcept(combined, known);
}

core::Result<std::vector<Photo>> AddToShoot(const std::vector<Photo>& shoot, const std::vector<std::string>& files,
                                            const ScanOptions& options) {
  auto results = readAll(files, options);
  // Asked before the results are filtered, so a stopped read reports ErrStopped and not that no
  // file was readable.
  if (options.Stop && options.Stop()) return core::fail(ErrStopped);
  std::vector<Photo> added = keepReadable(files, results, options);
  if (added.empty()) return core::fail(core::errorf("none of the {} files could be read as photos", files.size()));
  onShootScale(added, shoot, options);
  std::vector<Photo> combined = shoot;
  combined.insert(combined.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  alignAddedCameras(combined, shoot.size());
  sortIntoStoryOrder(combined);
  numberInOrder(combined);
  return combined;
}

}  // namespace photo
