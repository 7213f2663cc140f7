#pragma once
// Moving the photo boxes already on a spread when the album's margins, gaps or fill change, or
// when photos are to be shown at their own proportions again, without losing the arrangement the
// photographer chose. Boxes are grouped by page, each page's slicing tree is rebuilt from the
// boxes and fitted into the page's new area; pages whose boxes form no slicing tree fall back to
// stretching or uniform scaling. Everything works on copies and reports no errors.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/pages.h"

namespace spread {

// The boxes of one page: positions in the spread's box list.
struct pageGroup {
  std::string page;  // "left", "right" or "both"
  std::vector<size_t> boxes;

  bool operator==(const pageGroup&) const = default;
};

// Whether the rectangle runs to (or past) an outer edge of the spread, so that it belongs to no
// page and respacing never moves it.
bool reachesEdge(const album::Area& rect, const album::Spec& spec);
// "left", "right", "both" (across the fold), or empty for a box that reaches an outer edge.
std::string PageOf(const album::Spec& spec, const album::PhotoBox& box);
// The boxes grouped by page: one "both" group when any box crosses the fold, else "left" and
// "right" (either possibly empty). Boxes that reach an outer edge are left out.
std::vector<pageGroup> pageGroups(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes);
// The pages that hold the chosen boxes, in order of first appearance; just "both" when any box of
// the spread crosses the fold.
std::vector<std::string> PagesOf(const album::Spec& spec, const std::vector<album::PhotoBox>& all,
                                 const std::vector<album::PhotoBox>& chosen);

// Whether changing the gaps would move anything on the left and on the right page.
std::pair<bool, bool> GapsMovePages(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes);
// Whether a group's boxes form a slicing tree with at least one gap in it.
bool groupGapsMove(const std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group);

// The aspect (width / height) a box is to be fitted at.
using AspectOf = std::function<double(const album::PhotoBox&)>;

// Fits the group's slicing tree into the area; false (boxes untouched) when the group has a
// turned or empty box, forms no slicing tree or does not fit.
bool refit(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group, const pageArea& area,
           const AspectOf& aspect);
// Stretches the group's bounding box over the whole area, across and down independently.
void stretchToFill(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group,
                   const pageArea& area);
// Scales the group uniformly to fit the area and centres it there.
void scaleInto(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group,
               const pageArea& area);

// The spread's boxes moved from the old spacing to the new one; same order and count.
std::vector<album::PhotoBox> Respace(const album::Spec& oldSpec, const std::vector<album::PhotoBox>& boxes,
                                     const album::Spec& newSpec);
// The boxes of the given pages refitted so their photos show at their own proportions; no page
// list means every page (an empty list means none).
std::vector<album::PhotoBox> FitPhotosOn(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                         const std::vector<album::PhotoBox>& boxes,
                                         const std::optional<std::vector<std::string>>& pages);
std::vector<album::PhotoBox> FitPhotos(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<album::PhotoBox>& boxes);

}  // namespace spread
