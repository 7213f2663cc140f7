#pragma once
// The rhythm of a photo sequence read from its capture times, and an album paced by it: time
// moments split at long pauses, the chosen photos ordered by chapter, and the ordered photos
// shared over the spreads so that spreads break at strong pauses and chapter changes and each
// gets about an even share of page room. Pure computation with no state between calls.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "story/range.h"
#include "photo/record.h"

namespace story {

// Seconds from the previous photo to each photo; -1 for the first photo and wherever either
// photo has no capture time. Negative when capture times run backwards.
std::vector<double> secondsBetween(const std::vector<photo::Photo>& photos);

// The pause measures of a sequence.
struct pauseScale {
  bool known = false;     // at least one gap is 0 or more
  double usual = 0;       // the median known gap (the upper middle for an even count)
  double longPause = 0;   // the larger of 900 s and 6 × usual

  // How strongly a gap calls for a page turn, 0 to 1.
  double strengthOf(double gap) const;
};
pauseScale measurePauses(const std::vector<double>& gaps);

// The time moment of each photo, from 0, a new one after every long pause.
std::vector<int64_t> Moments(const std::vector<photo::Photo>& photos);
// The same for photos held elsewhere, which are not copied.
std::vector<int64_t> Moments(const std::vector<const photo::Photo*>& photos);

// n + 1 turn strengths for n photos: entry i belongs to the boundary before photo i, entry n to
// the end; the first and last are always 1.
std::vector<double> pageTurnStrength(const std::vector<photo::Photo>& photos);

// How much page room a photo asks for: 2.4 for a strong portrait of a few people, 0.55 for a
// photo without people or of a crowd, 1 otherwise.
double roomFor(const photo::Photo& p);
// Running sums of room: entry i is the room of photos 0 to i − 1.
std::vector<double> roomsOf(const std::vector<photo::Photo>& photos);

// The fewest and most photos one spread may take.
struct SpreadSize {
  int64_t Fewest = 0;
  int64_t Most = 0;
  bool operator==(const SpreadSize&) const = default;
};
// For n photos on s spreads: the wanted range widened so that the even share always fits.
SpreadSize workableSize(const story::Range& wanted, int64_t n, int64_t s);

// The weight against putting photos of two chapters on one spread.
using ApartFunc = std::function<double(int64_t chapterBefore, int64_t chapterAfter)>;

struct Arrangement {
  std::vector<int64_t> order;  // positions into the given photos
  std::vector<double> turns;   // n + 1 turn strengths in that order
  std::vector<double> apart;   // n + 1 apart weights in that order
};
// Orders the photos by chapter (stable, so each chapter keeps story order) when there is one
// chapter per photo, and weighs the boundaries of that order.
Arrangement Arrange(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& chapters,
                    const ApartFunc& apart);

// Shares arranged photos over the spreads: one ascending list of positions per spread, in order,
// together covering every photo once.
std::vector<std::vector<int64_t>> ShareArranged(const std::vector<photo::Photo>& photos, int64_t spreads,
                                                const story::Range& wanted, const std::vector<double>& turns,
                                                const std::vector<double>& apart);

// The share programme: the lowest cost of putting the first e photos on the first r spreads.
struct sharePlan {
  static constexpr double unreachable = std::numeric_limits<double>::infinity();

  int64_t photoCount = 0;
  int64_t spreadCount = 0;
  double perSpread = 0;
  std::vector<double> roomBefore;
  SpreadSize size;
  std::vector<double> turnStrength;
  std::vector<double> apartBefore;
  std::vector<double> cost;         // (spreads + 1) × (n + 1), row by row
  std::vector<int64_t> cameFrom;    // the first photo of spread r in the best split ending at e

  double& costAt(int64_t r, int64_t e) { return cost[static_cast<size_t>(r * (photoCount + 1) + e)]; }
  int64_t& cameFromAt(int64_t r, int64_t e) { return cameFrom[static_cast<size_t>(r * (photoCount + 1) + e)]; }

  void solve();
  void bestEndingAt(int64_t r, int64_t e);
};
sharePlan newSharePlan(const std::vector<photo::Photo>& photos, int64_t spreads, SpreadSize size,
                       const std::vector<double>& turns, const std::vector<double>& apart);
void emptyTables(sharePlan& plan);

}  // namespace story
