/*
 * Finds how far a camera's clock is off by laying its photos against those of the biggest camera
 * and looking for the shift that brings look-alikes together in time. Similar pairs vote for
 * whole-minute shifts, clockDifference scores finer steps around the winners, and the result must
 * pass several checks before moveCamera writes it into TakenAt and ClockFix. From then on TakenAt
 * includes ClockFix, which lets RealignClocks subtract it and start over on a copy. Groups hold
 * positions in the photo list, so the list must keep its order while they are in use.
 */
#include "photo/camera_clocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "photo/story_order.h"

namespace photo {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

constexpr size_t kFewestCountable = 8;
constexpr double kVoteBelow = 0.6;
constexpr size_t kProposals = 12;
// Thirteen steps from −120 s to +120 s around a proposal; with 12 proposals at most 156 shifts are
// scored.
constexpr Duration kFineStep = seconds(20);
constexpr Duration kFineReach = seconds(120);
constexpr Duration kWindow = seconds(180);
constexpr double kGainOverStill = 1.3;
constexpr double kEvidencePerPhoto = 0.1;
constexpr double kNearBest = 0.97;
constexpr Duration kNearBestReach = seconds(360);
constexpr double kPreferenceMargin = 0.15;
constexpr Duration kSmallestShift = seconds(60);
constexpr Duration kRealignTolerance = seconds(120);
constexpr Duration kWarnApart = std::chrono::hours(24);

int64_t absd(Duration d) { return d.count() < 0 ? -d.count() : d.count(); }

core::Time shifted(const core::Time& t, Duration d) { return t.add_ns(d.count()); }

std::map<std::string, Duration> cameraShifts(const std::vector<Photo>& photos) {
  std::map<std::string, Duration> out;
  for (const auto& p : photos) {
    if (p.ClockFix.count() != 0) out[p.Camera] = p.ClockFix;
  }
  return out;
}

}  // namespace

bool shiftApplies(Duration shift) { return absd(shift) >= kSmallestShift.count(); }

// A key is split at its first " #": "M #1 #2" gives "M" here and "1 #2" in cameraSerial. Without
// that mark the whole key is the model and the serial is empty.
std::string cameraModel(std::string_view key) {
  auto at = key.find(" #");
  return std::string(at == std::string_view::npos ? key : key.substr(0, at));
}

std::string cameraSerial(std::string_view key) {
  auto at = key.find(" #");
  return at == std::string_view::npos ? std::string() : std::string(key.substr(at + 2));
}

std::map<std::string, std::string> plainCameraNames(const std::vector<Photo>& photos) {
  std::map<std::string, std::set<std::string>> byModel;
  for (const auto& p : photos) byModel[cameraModel(p.Camera)].insert(p.Camera);
  std::map<std::string, std::string> names;
  for (const auto& [model, keys] : byModel) {
    for (const auto& key : keys) {
      std::string serial = cameraSerial(key);
      if (keys.size() > 1 && !serial.empty()) {
        std::string tail = serial.size() <= 4 ? serial : serial.substr(serial.size() - 4);
        names[key] = model + " (serial ending " + tail + ")";
      } else {
        names[key] = model;
      }
    }
  }
  return names;
}

std::map<std::string, std::string> CameraNames(const std::vector<Photo>& photos) { return plainCameraNames(photos); }

std::vector<ClockFix> ClockFixes(const std::vector<Photo>& photos) {
  std::vector<ClockFix> out;
  for (const auto& p : photos) {
    if (p.ClockFix.count() == 0) continue;
    // The search keeps the cameras in the order of their first shifted photo, and that photo's
    // shift stands for the camera.
    auto it = std::find_if(out.begin(), out.end(), [&](const ClockFix& f) { return f.Camera == p.Camera; });
    if (it == out.end()) {
      out.push_back(ClockFix{p.Camera, "", p.ClockFix, 1});
    } else {
      ++it->Photos;
    }
  }
  if (!out.empty()) {
    auto names = CameraNames(photos);
    for (auto& f : out) f.Name = names[f.Camera];
  }
  return out;
}

CameraGroups photosByCamera(const std::vector<Photo>& photos) {
  CameraGroups groups;
  for (size_t i = 0; i < photos.size(); ++i) {
    const Photo& p = photos[i];
    if (!p.Camera.empty() && p.HasTime && p.Judged && !p.Mono) groups[p.Camera].push_back(i);
  }
  return groups;
}

std::string biggestCamera(const CameraGroups& groups) {
  std::string best;
  size_t most = 0;
  for (const auto& [key, group] : groups) {
    if (group.size() > most) {
      most = group.size();
      best = key;
    }
  }
  return best;
}

int64_t moveCamera(std::vector<Photo>& photos, std::string_view key, Duration shift) {
  int64_t moved = 0;
  for (auto& p : photos) {
    // Wider than photosByCamera: mono and unjudged photos move along with their camera as long as
    // they have a time.
    if (p.Camera == key && p.HasTime) {
      p.TakenAt = shifted(p.TakenAt, shift);
      // Set, not added to, so the photos must carry no earlier shift, or undoing it later would
      // not restore the camera's own time.
      p.ClockFix = shift;
      ++moved;
    }
  }
  return moved;
}

std::vector<ClockFix> alignCamerasExcept(std::vector<Photo>& photos, const std::set<std::string>& keep) {
  std::vector<ClockFix> fixes;
  CameraGroups groups = photosByCamera(photos);
  std::string reference = biggestCamera(groups);
  // The reference itself stays put, so the outcome doesn't depend on the order in which the
  // cameras are handled.
  for (const auto& [key, group] : groups) {
    if (key == reference || group.size() < kFewestCountable || keep.count(key) != 0) continue;
    auto shift = clockDifference(photos, groups.at(reference), group);
    if (!shift || !shiftApplies(*shift)) continue;
    int64_t n = moveCamera(photos, key, *shift);
    fixes.push_back(ClockFix{key, "", *shift, n});
  }
  return fixes;
}

std::vector<ClockFix> alignCameraClocks(std::vector<Photo>& photos) { return alignCamerasExcept(photos, {}); }

std::vector<size_t> byTime(const std::vector<Photo>& photos, const std::vector<size_t>& group) {
  std::vector<size_t> out = group;
  std::stable_sort(out.begin(), out.end(),
                   [&](size_t a, size_t b) { return photos[a].TakenAt.before(photos[b].TakenAt); });
  return out;
}

std::pair<size_t, size_t> photosAround(const std::vector<Photo>& photos, const std::vector<size_t>& sortedGroup,
                                       const core::Time& t) {
  // Both ends are inclusive: a photo exactly 180 s away on either side counts. The binary searches
  // need sortedGroup in time order, as byTime gives it, and the result is a half-open range of
  // places in sortedGroup, not in photos.
  core::Time lo = shifted(t, -kWindow), hi = shifted(t, kWindow);
  auto first = std::partition_point(sortedGroup.begin(), sortedGroup.end(),
                                    [&](size_t i) { return photos[i].TakenAt.before(lo); });
  auto last = std::partition_point(first, sortedGroup.end(), [&](size_t i) { return !photos[i].TakenAt.after(hi); });
  return {static_cast<size_t>(first - sortedGroup.begin()), static_cast<size_t>(last - sortedGroup.begin())};
}

double lookDistance(const Photo& a, const Photo& b) {
  if (!a.Picture.empty() && a.Picture.size() == b.Picture.size()) {
    double dot = 0, aa = 0, bb = 0;
    for (size_t k = 0; k < a.Picture.size(); ++k) {
      double x = static_cast<int>(a.Picture[k]) - 128, y = static_cast<int>(b.Picture[k]) - 128;
      dot += x * y;
      aa += x * x;
      bb += y * y;
    }
    // A code of nothing but 128 has no direction; cosine 0 avoids a division by zero and puts the
    // pair at distance 5.
    double cosine = aa == 0 || bb == 0 ? 0 : dot / std::sqrt(aa * bb);
    return (1 - cosine) / 0.2;
  }
  double palette = 1;
  if (!a.Palette.empty() && a.Palette.size() == b.Palette.size()) {
    double sum = 0;
    for (size_t k = 0; k < a.Palette.size(); ++k) sum += std::abs(static_cast<int>(a.Palette[k]) - b.Palette[k]);
    palette = std::min(1.0, sum / 510);
  }
  double scene = 1;
  if (!a.Scene.empty() && a.Scene.size() == b.Scene.size()) {
    double sum = 0;
    for (size_t k = 0; k < a.Scene.size(); ++k) sum += std::abs(static_cast<int>(a.Scene[k]) - b.Scene[k]);
    scene = sum / (255.0 * static_cast<double>(a.Scene.size()));
  }
  // A missing or unequal palette alone adds 2.5 and a missing scene 0.83, both above kVoteBelow,
  // so without picture codes a pair votes only when it has both.
  return scene * 0.25 / 0.3 + palette * 0.75 / 0.3;
}

double photoMatch(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference, size_t i,
                  Duration shift) {
  core::Time t = shifted(photos[i].TakenAt, shift);
  auto [from, to] = photosAround(photos, sortedReference, t);
  double best = 0;
  // Taking the best match, not the sum, keeps one photo's share between 0 and 1, so a burst of
  // look-alikes in the reference cannot count several times.
  for (size_t k = from; k < to; ++k) best = std::max(best, 1 - lookDistance(photos[i], photos[sortedReference[k]]));
  return best;
}

double matchScore(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
                  const std::vector<size_t>& camera, Duration shift) {
  double sum = 0;
  for (size_t i : camera) sum += photoMatch(photos, sortedReference, i, shift);
  return sum;
}

std::vector<Duration> topMinutes(const std::map<int64_t, double>& votes, size_t n) {
  std::vector<std::pair<int64_t, double>> v(votes.begin(), votes.end());
  // The map is already in ascending minute order, so a stable sort on weight alone keeps the
  // smaller minute first among equal weights.
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Duration> out;
  for (size_t k = 0; k < v.size() && k < n; ++k) out.push_back(minutes(v[k].first));
  return out;
}

std::vector<Duration> proposedShifts(const std::vector<Photo>& photos, const std::vector<size_t>& reference,
                                     const std::vector<size_t>& camera) {
  std::map<int64_t, double> votes;
  constexpr int64_t kMinute = 60'000'000'000;
  for (size_t c : camera) {
    for (size_t r : reference) {
      double d = lookDistance(photos[c], photos[r]);
      if (d >= kVoteBelow) continue;
      // Reference minus camera is the shift to add. A camera two hours ahead that fires 10 s after
      // the reference gives −7210 s, or −120.17 minutes, which votes for −120.
      int64_t diff = photos[r].TakenAt.sub_ns(photos[c].TakenAt);
      // Whole minutes are split off first to keep precision: beyond about 104 days a nanosecond
      // count no longer fits a double exactly.
      double m = static_cast<double>(diff / kMinute) + static_cast<double>(diff % kMinute) / kMinute;
      votes[static_cast<int64_t>(std::round(m))] += kVoteBelow - d;
    }
  }
  return topMinutes(votes, kProposals);
}

bool standsOut(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
               const std::vector<size_t>& camera, double bestScore, Duration bestShift) {
  double sum = 0;
  for (Duration far : {minutes(-60), minutes(-30), minutes(30), minutes(60)}) {
    sum += matchScore(photos, sortedReference, camera, bestShift + far);
  }
  // Half the sum of four scores is twice their mean. A shoot that looks alike throughout also
  // matches half an hour or an hour off, and then a high best score proves nothing.
  return bestScore >= sum / 2;
}

bool rightWhereItIs(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
                    const std::vector<size_t>& camera, Duration shift) {
  int stay = 0, move = 0;
  for (size_t i : camera) {
    double a = photoMatch(photos, sortedReference, i, Duration(0));
    double b = photoMatch(photos, sortedReference, i, shift);
    if (a > b + kPreferenceMargin) {
      ++stay;
    } else if (b > a + kPreferenceMargin) {
      ++move;
    }
  }
  // One photo that prefers to stay is not enough to block a shift. With 3 that do, 29 for moving
  // are too few and 30 are enough.
  return stay >= 2 && move < 10 * stay;
}

std::optional<Duration> clockDifference(const std::vector<Photo>& photos, const std::vector<size_t>& reference,
                                        const std::vector<size_t>& camera) {
  std::vector<size_t> sorted = byTime(photos, reference);
  double base = matchScore(photos, sorted, camera, Duration(0));
  std::map<Duration, double> candidates;
  for (Duration p : proposedShifts(photos, reference, camera)) {
    for (Duration o = -kFineReach; o <= kFineReach; o += kFineStep) {
      Duration s = p + o;
      if (candidates.count(s) == 0) candidates[s] = matchScore(photos, sorted, camera, s);
    }
  }
  Duration best(0);
  double bestScore = 0;
  bool first = true;
  for (const auto& [shift, score] : candidates) {
    if (first || score > bestScore || (score == bestScore && absd(shift) < absd(best))) {
      best = shift;
      bestScore = score;
      first = false;
    }
  }
  // With no candidates bestScore stays 0, which cannot exceed 1.3 times base, so the camera is
  // left alone.
  bool out = bestScore > kGainOverStill * base &&
             bestScore >= kEvidencePerPhoto * static_cast<double>(camera.size()) &&
             standsOut(photos, sorted, camera, bestScore, best);
  // The ±180 s window makes a run of neighbouring shifts score alike, and the tie rule above would
  // pick its edge. For a camera 2 h ahead whose photos come 10 s after their twins, −7320 s to
  // −7080 s can all tie and best is −7080 s; the middle is −7200 s, the real offset. The reach of
  // 360 s keeps a second peak elsewhere from pulling the middle away.
  Duration low = best, high = best;
  for (const auto& [shift, score] : candidates) {
    if (score >= kNearBest * bestScore && absd(shift - best) <= kNearBestReach.count()) {
      low = std::min(low, shift);
      high = std::max(high, shift);
    }
  }
  Duration middle((low.count() + high.count()) / 2);
  if (!out || rightWhereItIs(photos, sorted, camera, middle)) return std::nullopt;
  return middle;
}

std::optional<std::vector<Photo>> RealignClocks(const std::vector<Photo>& photos) {
  auto before = cameraShifts(photos);
  std::vector<Photo> copy = photos;
  for (auto& p : copy) {
    // Back to the camera's own clock before matching, since moveCamera would otherwise put the new
    // shift on top of the old.
    p.TakenAt = shifted(p.TakenAt, -p.ClockFix);
    p.ClockFix = Duration(0);
  }
  alignCameraClocks(copy);
  auto after = cameraShifts(copy);
  bool differ = false;
  std::set<std::string> keys;
  for (const auto& [k, v] : before) keys.insert(k);
  for (const auto& [k, v] : after) keys.insert(k);
  for (const auto& k : keys) {
    // A camera missing on one side counts as 0, so a shift newly found or dropped is compared too.
    Duration a = before.count(k) ? before[k] : Duration(0);
    Duration b = after.count(k) ? after[k] : Duration(0);
    if (absd(a - b) > kRealignTolerance.count()) differ = true;
  }
  if (!differ) return std::nullopt;
  sortIntoStoryOrder(copy);
  numberInOrder(copy);
  return copy;
}

core::Time middleTime(std::vector<core::Time> instants) {
  if (instants.empty()) return core::Time{};
  std::stable_sort(instants.begin(), instants.end(), [](const core::Time& a, const core::Time& b) { return a.before(b); });
  // With an even count this is the later of the two middle ones, index 4 of 8. One stray date
  // barely moves it, unlike a mean.
  return instants[instants.size() / 2];
}

std::vector<ClockWarning> ClockWarnings(const std::vector<Photo>& photos) {
  std::map<std::string, std::vector<core::Time>> times;
  for (const auto& p : photos) {
    // Mono and unjudged photos count here, so the main camera may differ from the one
    // biggestCamera picks.
    if (!p.Camera.empty() && p.HasTime) times[p.Camera].push_back(p.TakenAt);
  }
  std::string main;
  size_t most = 0;
  for (const auto& [key, list] : times) {
    if (list.size() > most) {
      most = list.size();
      main = key;
    }
  }
  std::vector<ClockWarning> out;
  if (times.empty()) return out;
  auto names = CameraNames(photos);
  core::Time mainMiddle = middleTime(times[main]);
  for (const auto& [key, list] : times) {
    if (key == main || list.size() < kFewestCountable) continue;
    Duration apart(middleTime(list).sub_ns(mainMiddle));
    if (absd(apart) >= kWarnApart.count()) {
      out.push_back(ClockWarning{key, names[key], apart, static_cast<int64_t>(list.size())});
    }
  }
  return out;
}

}  // namespace photo
