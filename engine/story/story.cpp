/*
 * Reads pauses from capture times and combines them with chapters into the weights that pace an
 * album. Gaps between neighbours give a pause scale, and moments and turn strengths are both
 * measured on the scale of their own sequence. Arrange settles the photo order first and only then
 * weighs its boundaries. Page room and spread sizes are worked out separately, for the sharing.
 */
#include "story/story.h"

#include <algorithm>
#include <cmath>

namespace story {

namespace {
const photo::Photo& photoAt(const std::vector<photo::Photo>& photos, size_t i) { return photos[i]; }
const photo::Photo& photoAt(const std::vector<const photo::Photo*>& photos, size_t i) { return *photos[i]; }

template <class Photos>
std::vector<double> gapsOf(const Photos& photos) {
  // -1 is below the 0 that measurePauses asks of a known gap, so a missing time neither shifts the
  // median nor starts a moment.
  std::vector<double> gaps(photos.size(), -1);
  for (size_t i = 1; i < photos.size(); ++i) {
    const photo::Photo& before = photoAt(photos, i - 1);
    const photo::Photo& now = photoAt(photos, i);
    if (!before.HasTime || !now.HasTime) continue;
    gaps[i] = static_cast<double>(now.TakenAt.sub_ns(before.TakenAt)) / 1e9;
  }
  return gaps;
}
}  // namespace

std::vector<double> secondsBetween(const std::vector<photo::Photo>& photos) { return gapsOf(photos); }

pauseScale measurePauses(const std::vector<double>& gaps) {
  std::vector<double> known;
  for (double g : gaps) {
    if (g >= 0) known.push_back(g);
  }
  if (known.empty()) return {};
  std::sort(known.begin(), known.end());
  pauseScale s;
  s.known = true;
  s.usual = known[known.size() / 2];
  // This is always above usual, so strengthOf never divides by zero: a usual gap of 150 s gives
  // 900, one of 200 s gives 1200.
  s.longPause = std::max(900.0, 6 * s.usual);
  return s;
}

// Rises in a straight line from usual to longPause: with 150 and 900, a gap of 525 gives 375 / 750
// = 0.5. Unknown and backward gaps lie below usual and give 0.
double pauseScale::strengthOf(double gap) const {
  if (!known || gap <= usual) return 0;
  return std::min(1.0, (gap - usual) / (longPause - usual));
}

namespace {
template <class Photos>
std::vector<int64_t> momentsOf(const Photos& photos) {
  std::vector<int64_t> moments(photos.size(), 0);
  const std::vector<double> gaps = gapsOf(photos);
  const pauseScale scale = measurePauses(gaps);
  for (size_t i = 1; i < photos.size(); ++i) {
    moments[i] = moments[i - 1] + (scale.known && gaps[i] >= scale.longPause ? 1 : 0);
  }
  return moments;
}
}  // namespace

std::vector<int64_t> Moments(const std::vector<photo::Photo>& photos) { return momentsOf(photos); }

std::vector<int64_t> Moments(const std::vector<const photo::Photo*>& photos) { return momentsOf(photos); }

std::vector<double> pageTurnStrength(const std::vector<photo::Photo>& photos) {
  const std::vector<double> gaps = secondsBetween(photos);
  const pauseScale scale = measurePauses(gaps);
  std::vector<double> turns(photos.size() + 1, 0);
  for (size_t i = 0; i < photos.size(); ++i) turns[i] = scale.strengthOf(gaps[i]);
  // Set after the loop, which gave the first photo's gap of -1 a strength of 0. With no photos,
  // both lines set the same single entry.
  turns.front() = 1;
  turns.back() = 1;
  return turns;
}

double roomFor(const photo::Photo& p) {
  int64_t faces = 0;
  double widest = 0;
  for (const photo::Face& f : p.Faces) {
    if (f.NotFace) continue;
    ++faces;
    widest = std::max(widest, f.W);
  }
  if (faces >= 1 && faces <= 3 && widest >= 0.1 && p.Strength() >= 0.55) return 2.4;
  // While FacesPending is set, a count of 0 proves nothing yet, so the room stays 1.
  if ((faces == 0 && !p.FacesPending) || (faces >= 5 && widest < 0.05)) return 0.55;
  return 1;
}

std::vector<double> roomsOf(const std::vector<photo::Photo>& photos) {
  std::vector<double> before(photos.size() + 1, 0);
  for (size_t i = 0; i < photos.size(); ++i) before[i + 1] = before[i] + roomFor(photos[i]);
  return before;
}

// Needs s of at least 1, and n no smaller than s for Fewest to reach 1. Ten photos on five spreads
// average 2, so a wanted fewest of 3 drops to 2; thirty on five average 6, so a wanted most of 4
// rises to 6.
SpreadSize workableSize(const story::Range& wanted, int64_t n, int64_t s) {
  const double a = static_cast<double>(n) / static_cast<double>(s);
  SpreadSize size;
  size.Fewest = std::min(wanted.Min < 1 ? 1 : wanted.Min, static_cast<int64_t>(std::floor(a)));
  size.Most = wanted.Max > 0 ? wanted.Max : std::max<int64_t>(8, static_cast<int64_t>(std::ceil(2 * a)));
  size.Most = std::max(size.Most, static_cast<int64_t>(std::ceil(a)));
  return size;
}

Arrangement Arrange(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& chapters,
                    const ApartFunc& apart) {
  const size_t n = photos.size();
  const bool byChapter = chapters.size() == n;
  Arrangement a;
  a.order.resize(n);
  for (size_t i = 0; i < n; ++i) a.order[i] = static_cast<int64_t>(i);
  if (byChapter) {
    std::stable_sort(a.order.begin(), a.order.end(),
                     [&](int64_t x, int64_t y) { return chapters[static_cast<size_t>(x)] < chapters[static_cast<size_t>(y)]; });
  }
  std::vector<photo::Photo> inOrder;
  inOrder.reserve(n);
  for (int64_t i : a.order) inOrder.push_back(photos[static_cast<size_t>(i)]);
  // Gaps are taken in the new order: where chapters put a later photo first, the gap is negative
  // and gives no turn.
  a.turns = pageTurnStrength(inOrder);
  a.apart.assign(n + 1, 0);
  for (size_t i = 1; i < n; ++i) {
    // Tested before the chapter raise below, so the 30 depends on the pause alone.
    if (a.turns[i] >= 1) a.apart[i] = 30;
    if (!byChapter) continue;
    int64_t before = chapters[static_cast<size_t>(a.order[i - 1])];
    int64_t after = chapters[static_cast<size_t>(a.order[i])];
    if (before == after) continue;
    a.turns[i] = std::max(a.turns[i], 0.8);
    if (apart) a.apart[i] = std::max(a.apart[i], apart(before, after));
  }
  return a;
}

}  // namespace story
