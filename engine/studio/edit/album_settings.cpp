// Settings of the whole open album: the frame style, the spacing and the lab's page rules.
#include "studio/edit/album_settings.h"

#include <algorithm>

#include <fmt/format.h>

#include "spread/respace.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"

namespace studio {

namespace {

// The share of the photo a frame of aspect a hides, for a photo of aspect p.
double hiddenShare(double a, double p) { return p > a ? 1 - a / p : 1 - p / a; }

}  // namespace

// A negative limit becomes 0, which `rulesProblem` reads as no limit.
album::PageRules noNegativeRules(album::PageRules r) {
  r.minSpreads = std::max<int64_t>(r.minSpreads, 0);
  r.maxSpreads = std::max<int64_t>(r.maxSpreads, 0);
  r.multiple = std::max<int64_t>(r.multiple, 0);
  return r;
}

void setPageRules(session& sess, const album::PageRules& rules) { sess.design->rules = noNegativeRules(rules); }

bool hidesPartOfAPhoto(const std::vector<album::PhotoBox>& boxes, const album::Album& a, const album::Spec& spec) {
  // A box counts as cropped from half a percent hidden, or from slightly above the spec's tidy
  // value if that is larger. A photo of aspect 1.5 in a square box hides 1 - 1/1.5, about a third.
  const double least = std::max(0.005, spec.tidy + 0.002);
  for (const auto& b : boxes) {
    // Zoomed, shaped or masked boxes are not judged.
    if (b.zoom > 1 || b.shape > 0 || !b.mask.empty()) continue;
    if (b.photoId < 0 || b.photoId >= static_cast<int64_t>(a.photos.size())) continue;
    const double p = a.photos[static_cast<size_t>(b.photoId)].Aspect;
    // Written as negated comparisons so that NaN is skipped too, and no division by zero follows.
    if (!(p > 0) || !(b.area.width > 0) || !(b.area.height > 0)) continue;
    if (hiddenShare(b.area.width / b.area.height, p) >= least) return true;
  }
  return false;
}

// Returns whether anything changed, which a nonzero crop limit alone is enough for. Albums with
// even frames are left as they are.
bool showWholePhotos(album::Album& a) {
  if (a.spec.frames == "even") return false;
  bool changed = a.spec.maxCrop != 0;
  a.spec.maxCrop = 0;
  for (auto& s : a.spreads) {
    const album::Spec spec = album::specOfSpread(a.spec, s);
    // The spread's own spacing decides: if it fills the page, on either setting, its boxes stay as
    // they are.
    if (spec.fill || spec.RightFill() || !hidesPartOfAPhoto(s.boxes, a, spec)) continue;
    s.boxes = spread::FitPhotosOn(spec, a.photos, s.boxes, std::nullopt);
    changed = true;
  }
  return changed;
}

// Opening and closing pages count, the cover doesn't. Only the first broken rule is reported, the
// minimum before the maximum before the multiple. With a multiple of 4, ten spreads leave a
// remainder of 2 and are refused.
std::string rulesProblem(const album::Album& a) {
  const int64_t n = std::count_if(a.spreads.begin(), a.spreads.end(),
                                  [](const album::Spread& s) { return s.kind != "cover"; });
  const album::PageRules& r = a.rules;
  if (r.minSpreads > 0 && n < r.minSpreads) {
    return fmt::format("Your lab needs at least {} spreads; this album has {}.", r.minSpreads, n);
  }
  if (r.maxSpreads > 0 && n > r.maxSpreads) {
    return fmt::format("Your lab allows at most {} spreads; this album has {}.", r.maxSpreads, n);
  }
  // Requiring at least 2 also keeps a multiple of 0 out of the remainder.
  if (r.multiple >= 2 && n % r.multiple != 0) {
    return fmt::format("Your lab needs the spreads in multiples of {}; this album has {}.", r.multiple, n);
  }
  return {};
}

void setFrames(session& sess, std::string_view asked) {
  // Anything but "even" means the plain style.
  const std::string v = asked == "even" ? "even" : "";
  if (sess.design->spec.frames == v) return;
  sess.design->spec.frames = v;
  sess.design->spec.maxCrop = v == "even" ? 0.2 : 0;
  sess.resetShuffle();
  for (size_t i = 0; i < sess.design->spreads.size(); ++i) {
    const album::Spread& s = sess.design->spreads[i];
    if (s.kind == "cover" || s.boxes.empty() || keepsItsArrangement(s)) continue;
    std::vector<int64_t> ids = photoIDsOn(sess, static_cast<int64_t>(i));
    relayout(sess, static_cast<int64_t>(i), ids);
  }
  // This also reaches the spreads the loop skipped, so arrangements that were kept get their
  // photos refitted where part was hidden.
  if (v.empty()) showWholePhotos(*sess.design);
}

void setSpacing(session& sess, double margin, double gap) {
  std::vector<album::Spec> before;
  before.reserve(sess.design->spreads.size());
  // Each spread's old spec has to be taken before the album's values change, because `respaced` is
  // given it as the starting point.
  for (size_t i = 0; i < sess.design->spreads.size(); ++i) before.push_back(specFor(sess, static_cast<int64_t>(i)));
  sess.design->spec.margin = std::clamp(margin, 0.0, 2.0);
  sess.design->spec.gap = std::clamp(gap, 0.0, 1.0);
  // A margin above 0 turns page fill off; a margin of 0 leaves the setting as it was.
  if (sess.design->spec.margin > 0) sess.design->spec.fill = false;
  sess.resetShuffle();
  for (size_t i = 0; i < sess.design->spreads.size(); ++i) {
    const album::Spread& s = sess.design->spreads[i];
    if (s.boxes.empty() || s.kind == "cover") continue;
    respaced(sess, static_cast<int64_t>(i), before[i]);
  }
}

}  // namespace studio
