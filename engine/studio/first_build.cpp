// The first build of a new library album, once its photos have been read, and the guidelines of
// an album that opens.
#include <algorithm>

#include "studio/answers.h"
#include "studio/design_service.h"
#include "studio/plan_build.h"
#include "studio/studio.h"

namespace studio {

void Studio::planFirstBuild(const std::string& albumID, int64_t spreads, std::optional<album::PageSpacing> spacing,
                            const album::Style& style, std::optional<double> bleed,
                            std::optional<album::PageRules> rules) {
  std::lock_guard lock(mu);
  if (spreads <= 0) return;
  firstBuild[albumID] = firstPlan{spreads, spacing, style, bleed, rules};
}

void Studio::designNewAlbum(const std::string& albumID) {
  auto it = firstBuild.find(albumID);
  if (it == firstBuild.end()) return;
  const firstPlan plan = std::move(it->second);
  firstBuild.erase(it);
  if (sess.design) return;

  guide::Guidelines g = sess.guidelines;
  g.Spreads = {plan.spreads, plan.spreads};
  g.PhotosToUse = {};
  g.PhotosPerSpread = {};
  if (auto record = library->Get(albumID)) {
    g.Borders = record->borders;
    g.Frames = record->frames;
    if (record->perSpread[0] > 0) g.PhotosPerSpread = {record->perSpread[0], record->perSpread[1]};
    if (record->use > 0) g.PhotosToUse = {record->use, record->use};
  }
  // A first build that cannot be made leaves the shoot open without an album.
  if (!buildWith(g)) return;

  album::Album& a = *sess.design;
  if (plan.spacing) sess.setSpacing(a.spec.fill ? 0 : plan.spacing->margin, plan.spacing->gap);
  if (plan.style != album::Style{}) {
    a.style = plan.style;
    a.style.border = 0;
    a.style.borderColour.clear();
    a.style.corner = std::clamp(a.style.corner, 0.0, 1.0);
    a.style.shadow = std::clamp(a.style.shadow, 0.0, 1.0);
  }
  if (plan.bleed) a.spec.bleed = std::clamp(*plan.bleed, 0.0, 0.5);
  if (plan.rules) a.rules = noNegativeRules(*plan.rules);
  addDesignedCover();
  sess.autoBuilt = g;
  sess.autoBuiltEdits = sess.edits;
}

void openAlbumSteps(Studio& s) {
  s.carryOnSavedAlbum();
  useIncomingDesign(s);
  s.designNewAlbum(s.sess.projectID);
  s.useAlbumGuidelines();
}

void Studio::useAlbumGuidelines() {
  if (!sess.design) return;
  guide::Guidelines g = sess.guidelines;
  const auto& spreads = sess.design->spreads;
  const int64_t n = std::count_if(spreads.begin(), spreads.end(), [](const album::Spread& s) { return s.kind != "cover"; });
  if (n > 0) g.Spreads = {n, n};
  g.PhotosToUse = {};
  if (auto record = library->Get(sess.projectID)) {
    if (album::SpecFromSizeName(record->sizeName, 1)) g.SizeName = record->sizeName;
    g.Borders = record->borders;
    g.Frames = record->frames;
    g.PhotosPerSpread = {};
    if (record->perSpread[0] > 0) g.PhotosPerSpread = {record->perSpread[0], record->perSpread[1]};
    if (record->use > 0) g.PhotosToUse = {record->use, record->use};
  }
  sess.guidelines = g;
}

void Studio::addDesignedCover() {
  if (!sess.design) return;
  auto& spreads = sess.design->spreads;
  if (!spreads.empty() && spreads[0].kind == "cover") return;
  album::Spread cover;
  cover.kind = "cover";
  cover.layoutName = "Cover";
  cover.boxes.MarkArray();
  spreads.insert(spreads.begin(), std::move(cover));
  sess.afterSpreadsChanged();
  // Without the design the plain cover stays.
  (void)designSpreadWith(*this, 0, "band");
}

}  // namespace studio
