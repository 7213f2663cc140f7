// The first build of a new library album, once its photos have been read, and the guidelines of
// an album that opens.
#include "studio/edit/build.h"
#include "studio/design_service.h"
#include "studio/plan_build.h"
#include "studio/studio.h"

namespace studio {

void planFirstBuild(Studio& s, const std::string& albumID, int64_t spreads, std::optional<album::PageSpacing> spacing,
                    const album::Style& style, std::optional<double> bleed, std::optional<album::PageRules> rules) {
  std::lock_guard lock(s.mu);
  if (spreads <= 0) return;
  s.firstBuild[albumID] = firstPlan{spreads, spacing, style, bleed, rules};
}

void openAlbumSteps(Studio& s) {
  s.progress.carryOnSavedAlbum();
  useIncomingDesign(s);
  if (auto it = s.firstBuild.find(s.sess.projectID); it != s.firstBuild.end()) {
    const firstPlan plan = std::move(it->second);
    s.firstBuild.erase(it);
    if (designNewAlbum(s.sess, editContextOf(s), plan)) warmPlacedPhotos(s);
  }
  useAlbumGuidelines(s.sess, editContextOf(s));
}

}  // namespace studio
