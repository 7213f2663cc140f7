/*
 * Judges a number of photos against a number of spreads, and picks a spread count for a new set of
 * photos. Advise tries its rules in order and the first match sets level, suggestion and message,
 * so the caller's own limits are tested before the comfort of the page size. Recommend takes its
 * count from SuggestSpreads, as the comfort rules do, and words it through summary and reason. No
 * state is kept between calls.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "guide/guide.h"

namespace guide {
namespace {

// Rounds up so that no photo is left over: 100 photos at 8 each need 13 spreads, not 12.5. The
// divisor must not be 0.
int64_t ceilRatio(int64_t a, int64_t b) {
  return static_cast<int64_t>(std::ceil(static_cast<double>(a) / static_cast<double>(b)));
}

}  // namespace

Advice Advise(int64_t photos, int64_t spreads, std::string_view sizeName, int64_t fewest, int64_t most) {
  Advice a;
  a.Photos = photos;
  a.Spreads = std::max<int64_t>(1, spreads);
  a.PerSpread = static_cast<double>(photos) / static_cast<double>(a.Spreads);
  a.Level = "good";
  // The size's room against a 12 × 12 album's.
  const double k = comfortableFor(sizeName) / 4.5;
  const int64_t each = rounded(a.PerSpread);
  const int64_t t = a.Spreads;

  if (photos <= 0) {
    a.Message = "Choose a folder with your photos.";
  } else if (most > 0 && most * t < photos) {
    a.Level = "wontfit";
    a.SuggestSpread = ceilRatio(photos, most);
    // What each spread would have to hold at the present count. It is offered only if the size can
    // take it: on 12x12, where mostFor gives 20, 100 photos on 10 spreads suggest 10, but 300
    // would need 30 and suggest none.
    int64_t fit = ceilRatio(photos, t);
    a.SuggestMost = mostFor(sizeName) >= fit ? fit : 0;
    a.Message = wontFit(photos, t, most, sizeName);
  } else if (most > 0 && spreads > 1 && static_cast<double>(photos) > 0.9 * static_cast<double>(most * t)) {
    a.Level = "crowded";
    // Aims one below the maximum to leave slack; the floor of 1 avoids dividing by 0 when the
    // maximum is 1.
    a.SuggestSpread = ceilRatio(photos, std::max<int64_t>(1, most - 1));
    a.Message = fmt::format("It fits, but every spread will be nearly full: about {} on each. {} lets some hold fewer.",
                            each, counted(a.SuggestSpread, "spread"));
  } else if (fewest > 0 && photos < fewest * t) {
    a.Level = "sparse";
    // Rounds down so each spread still reaches the minimum: 20 photos at 3 each fill 6.
    a.SuggestSpread = std::max<int64_t>(1, photos / fewest);
    a.Message = fmt::format("At least {} on each, your {} fill {}, not {}.", fewest, counted(photos, "photo"),
                            counted(a.SuggestSpread, "spread"), t);
  } else if (a.PerSpread > 6 * k) {
    a.Level = "crowded";
    a.SuggestSpread = SuggestSpreads(photos, sizeName);
    a.Message = fmt::format("{} on {} is about {} on each, which is crowded. {} gives about {} each.",
                            counted(photos, "photo"), counted(t, "spread"), each, counted(a.SuggestSpread, "spread"),
                            rounded(static_cast<double>(photos) / static_cast<double>(a.SuggestSpread)));
  } else if (a.PerSpread < 2.5 * k && photos > 1) {
    a.Level = "sparse";
    a.SuggestSpread = SuggestSpreads(photos, sizeName);
    a.Message = fmt::format("{} on {} is about {} on each, which leaves the pages empty. {} is a better fit.",
                            counted(photos, "photo"), counted(t, "spread"), std::max<int64_t>(1, each),
                            counted(a.SuggestSpread, "spread"));
  } else {
    a.Message = fmt::format("{} on {} is about {} on each. A good fit.", counted(photos, "photo"), counted(t, "spread"),
                            each);
  }
  return a;
}

std::string summary(int64_t spreads, int64_t each, int64_t photos) {
  return fmt::format("{}, about {} each, {}", pagesText(spreads), counted(each, "photo"), photosText(photos, photos));
}

std::string reason(int64_t each) {
  return fmt::format("Every photo you added goes in, about {} on a spread, so the pages are full but easy to enjoy.",
                     counted(each, "photo"));
}

Recommendation Recommend(int64_t photos, std::string_view sizeName) {
  Recommendation r;
  if (photos <= 0) {
    // With no photos the size passed in is not used, and the summary and reason stay empty.
    r.Guidelines.SizeName = "12x12";
    r.Guidelines.Spreads = story::Range{20, 40};
    return r;
  }
  int64_t n = SuggestSpreads(photos, sizeName);
  r.Guidelines.SizeName = std::string(sizeName);
  r.Guidelines.Spreads = story::Range{n, n};
  int64_t each = rounded(static_cast<double>(photos) / static_cast<double>(n));
  r.Summary = summary(n, each, photos);
  r.Reason = reason(each);
  return r;
}

}  // namespace guide
