/*
 * Steps a spread through its layout options until its photos stand clearly apart from where they
 * started. shuffle lets shuffleBothPages try first; when that declines, it notes the pages filled
 * with photos, copies the spread, and judges each option from nextLayout against that copy.
 * filledPages, fillPages and fillHeld form one chain: measure the filled pages, fill them again
 * after a step, then measure again to see whether the gaps held. Boxes of two layouts are matched
 * by photo id, not by order. Callers must pass a valid spread index, as design->spreads is indexed
 * unchecked.
 */
#include "studio/edit/shuffle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "spread/onepage.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/page_shuffle.h"

namespace studio {

namespace {

// How many options a shuffle looks at before it gives up and puts the spread back.
constexpr int kShuffleRounds = 16;

constexpr std::array<std::string_view, 2> kPages = {"left", "right"};

// The pointers lead into the given vector, so it must outlive the map and stay unchanged
// meanwhile. When a photo stands in two boxes, the later box wins.
std::map<int64_t, const album::PhotoBox*> byPhoto(const std::vector<album::PhotoBox>& boxes) {
  std::map<int64_t, const album::PhotoBox*> out;
  for (const auto& b : boxes) out[b.photoId] = &b;
  return out;
}

}  // namespace

bool keepsOnPaper(std::string_view style) {
  static constexpr std::array<std::string_view, 5> kPaperStyles = {"airy", "bands", "inset", "pinwheel", "scattered"};
  return std::find(kPaperStyles.begin(), kPaperStyles.end(), style) != kPaperStyles.end();
}

std::optional<std::vector<album::PhotoBox>> boxesOnPage(const std::vector<album::PhotoBox>& boxes,
                                                        std::string_view page, double fold) {
  std::vector<album::PhotoBox> out;
  const bool left = page == "left";
  for (const auto& b : boxes) {
    if (pageOfBox(b, fold) == "both") return std::nullopt;
    // A centre exactly on the fold goes to the right page. With the fold at 10, a box at x 2 and 6
    // wide has its centre at 5 and goes left.
    if (left == (fold > b.area.x + b.area.width / 2)) out.push_back(b);
  }
  return out;
}

bool fills(const std::vector<album::PhotoBox>& boxes, double x, double y, double w, double h, double gap) {
  const album::Area b = around(boxes);
  if (std::abs(b.x - x) > 0.05 || std::abs(b.y - y) > 0.05 || std::abs(b.x + b.width - (x + w)) > 0.05 ||
      std::abs(b.y + b.height - (y + h)) > 0.05) {
    return false;
  }
  double covered = 0;
  for (const auto& o : boxes) covered += o.area.width * o.area.height;
  const double gaps = static_cast<double>(boxes.size()) - 1;
  // Matching outer edges can still hide a hole, so the summed box areas must nearly reach the
  // whole. Each of the n - 1 gaps may cost a strip as long as the longer side: two 4.9 x 8 boxes
  // on a 10 x 8 page with gap 0.2 cover 78.4, above 80 - 10 * 0.25 - 0.01 = 77.49.
  return covered >= w * h - std::max(w, h) * (0.05 + gap) * gaps - 0.01;
}

std::vector<filledPage> filledOnly(const std::vector<filledPage>& filled, std::string_view page) {
  std::vector<filledPage> out;
  for (const auto& f : filled)
    if (f.page == page) out.push_back(f);
  return out;
}

bool sameAreas(const std::vector<album::PhotoBox>& a, const std::vector<album::PhotoBox>& b) {
  if (a.size() != b.size()) return false;
  const auto was = byPhoto(a);
  return std::all_of(b.begin(), b.end(), [&](const album::PhotoBox& box) {
    auto it = was.find(box.photoId);
    if (it == was.end()) return false;
    const album::Area& o = it->second->area;
    return std::abs(o.x - box.area.x) <= 0.01 && std::abs(o.y - box.area.y) <= 0.01 &&
           std::abs(o.width - box.area.width) <= 0.01 && std::abs(o.height - box.area.height) <= 0.01;
  });
}

bool looksAlike(const std::vector<album::PhotoBox>& a, const std::vector<album::PhotoBox>& b, double h) {
  if (a.size() != b.size() || !(h > 0)) return false;
  const auto was = byPhoto(a);
  // With h at 8 this is 0.24, so a box shifted by 0.2 still counts as alike.
  const double t = 0.03 * h;
  return std::all_of(b.begin(), b.end(), [&](const album::PhotoBox& box) {
    auto it = was.find(box.photoId);
    if (it == was.end()) return false;
    const album::PhotoBox& o = *it->second;
    return std::abs(o.area.x - box.area.x) <= t && std::abs(o.area.y - box.area.y) <= t &&
           std::abs(o.area.width - box.area.width) <= t && std::abs(o.area.height - box.area.height) <= t &&
           std::abs(o.rotate - box.rotate) <= 2;
  });
}

// ---- filled pages ----

std::vector<filledPage> filledPages(const session& sess, int64_t index) {
  const album::Spread& s = sess.design->spreads[index];
  if (s.kind == "cover" || s.UsablePages() != "both") return {};
  const album::Spec spec = specFor(sess, index);
  std::vector<filledPage> out;
  for (std::string_view page : kPages) {
    auto boxes = boxesOnPage(s.boxes, page, spec.pageWidth);
    if (!boxes || boxes->empty()) continue;
    const double gap = gapNow(*boxes, spec.gap);
    const album::Area a = spread::PageAreaOf(spec, page);
    if (fills(*boxes, a.x, a.y, a.width, a.height, gap)) out.push_back({std::string(page), gap});
  }
  return out;
}

void fillPages(session& sess, int64_t index, const std::vector<filledPage>& filled) {
  const album::Spec spec = specFor(sess, index);
  // The areas of both pages are gathered first and put on the spread in one go. A page that is now
  // empty or has a box over the fold is passed over, and fillHeld then finds it no longer filled.
  std::map<int64_t, album::Area> areas;
  for (const auto& f : filled) {
    auto boxes = boxesOnPage(sess.design->spreads[index].boxes, f.page, spec.pageWidth);
    if (!boxes || boxes->empty()) continue;
    for (const auto& b : splitInto(*boxes, false, spread::PageAreaOf(spec, f.page), f.gap)) areas[b.photoId] = b.area;
  }
  putAreas(sess, index, areas);
}

bool fillHeld(const session& sess, int64_t index, const std::vector<filledPage>& filled) {
  const std::vector<filledPage> now = filledPages(sess, index);
  return std::all_of(filled.begin(), filled.end(), [&](const filledPage& f) {
    const auto entry = filledOnly(now, f.page);
    return !entry.empty() && std::abs(entry.front().gap - f.gap) <= 0.02;
  });
}

bool bleeds(const session& sess, int64_t index) {
  const album::Spec spec = specFor(sess, index);
  const std::string page = sess.design->spreads[index].UsablePages();
  if (page == "left") return spec.fill;
  if (page == "right") return spec.RightFill();
  return spec.fill && spec.RightFill();
}

spread::Option optionShownOn(const session& sess, int64_t index) {
  const auto i = static_cast<size_t>(index);
  // A negative index becomes a huge size_t and fails this check too.
  if (i >= sess.options.size() || i >= sess.optionShown.size()) return {};
  const auto& opts = sess.options[i];
  const int64_t k = sess.optionShown[i];
  if (k < 0 || k >= static_cast<int64_t>(opts.size())) return {};
  return opts[static_cast<size_t>(k)];
}

// ---- the shuffle ----

void shuffle(session& sess, int64_t index, int64_t step) {
  if (shuffleBothPages(sess, index, step)) return;
  const std::vector<filledPage> filled = filledPages(sess, index);
  const bool bleeding = bleeds(sess, index);
  // The copy stays the yardstick for every round, so several small steps can add up to a new look.
  const album::Spread saved = sess.design->spreads[index];
  const double h = sess.design->spec.pageHeight;
  for (int round = 0; round < kShuffleRounds; ++round) {
    if (!nextLayout(sess, index, step)) return;
    if (bleeding && keepsOnPaper(optionShownOn(sess, index).Style)) continue;
    const auto& boxes = sess.design->spreads[index].boxes;
    if (!filled.empty()) {
      fillPages(sess, index, filled);
      // boxes is a reference, so it shows the areas after the refill. Filled pages get the tight
      // 0.01 inch test, where a change of rotation alone is not new.
      if (fillHeld(sess, index, filled) && !sameAreas(saved.boxes, boxes)) return;
      continue;
    }
    if (!looksAlike(saved.boxes, boxes, h)) return;
  }
  // Nothing new in 16 looks: the spread as it was, while the cache keeps the place it reached.
  sess.design->spreads[index] = saved;
}

}  // namespace studio
