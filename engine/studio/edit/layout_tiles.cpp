/*
 * Recognises title-grid tiles by their geometry and removes them along with what depends on them.
 * dropTiles and markTiles differ in the test they hand to filterTiles, which runs it over the
 * spread's blocks and the made look's blocks, gathers the areas that went and uses them to drop
 * design words. The design name is judged last, once the surviving blocks are known. markTiles
 * sets the layout flag that dropTiles and hasTiles later go by.
 */
#include "studio/edit/layout_tiles.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "studio/edit/layout_choice.h"

namespace studio {

namespace {

constexpr double kNear = 0.01;  // inches

bool onAnyOf(double x, double y, const std::vector<album::Area>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const album::Area& a) {
    return a.x <= x && x <= a.x + a.width && a.y <= y && y <= a.y + a.height;
  });
}

// Some photo box covers at least 5 % of the block.
bool underPhotos(const album::Area& block, const album::List<album::PhotoBox>& boxes) {
  for (const auto& b : boxes) {
    // Both overlaps must be positive, since two negative ones would multiply to a positive area. A
    // block of 4 by 4 inches needs 0.8 square inches under one single box; overlaps with several
    // boxes are not added up.
    double w = std::min(block.x + block.width, b.area.x + b.area.width) - std::max(block.x, b.area.x);
    double h = std::min(block.y + block.height, b.area.y + b.area.height) - std::max(block.y, b.area.y);
    if (w > 0 && h > 0 && w * h >= 0.05 * block.width * block.height) return true;
  }
  return false;
}

// Filters a block list in place: `keep` may change a kept block; removed areas join `removed`.
void filterBlocks(std::vector<album::Block>& blocks, std::vector<album::Area>& removed,
                  const std::function<bool(album::Block&)>& keep) {
  std::vector<album::Block> kept;
  kept.reserve(blocks.size());
  for (auto& b : blocks) {
    if (keep(b)) {
      // The test has already run, so a mark it set moves along with the block.
      kept.push_back(std::move(b));
    } else {
      removed.push_back(b.area);
    }
  }
  blocks = std::move(kept);
}

// Filters the blocks and the made look's blocks the same way, then drops the words on what went
// and a title grid that kept no tile.
void filterTiles(album::Spread& s, const std::function<bool(album::Block&)>& keep) {
  std::vector<album::Area> removed;
  filterBlocks(s.blocks, removed, keep);
  if (s.made) filterBlocks(s.made->blocks, removed, keep);
  s.texts = withoutWordsOn(s.texts, removed);
  // The spread's own blocks alone decide this; a tile left in the made look does not keep the
  // design name.
  if (isTitleGrid(s.design) && !hasTiles(s.blocks)) s.design.clear();
}

}  // namespace

album::Area gridShape::cell(int64_t k, double offset, double pageWidth, double pageHeight) const {
  double w = pageWidth / static_cast<double>(columns), h = pageHeight / static_cast<double>(rows);
  // In a grid of 3 by 3 on a page of 12 by 12 inches, cell 4 has column 4 % 3 = 1 and row 4 / 3 =
  // 1, so it starts at (4, 4) and measures 4 by 4.
  return {static_cast<double>(k % columns) * w + offset, static_cast<double>(k / columns) * h, w, h};
}

const std::vector<gridShape>& gridShapes() {
  static const std::vector<gridShape> shapes = {{3, 3, 4}, {2, 3, 1}};
  return shapes;
}

bool isTitleGrid(std::string_view design) {
  return design == "titlegrid" || design == "titlegrid-right" || design == "titlegrid-two";
}

bool hasTiles(const std::vector<album::Block>& blocks) {
  return std::any_of(blocks.begin(), blocks.end(), [](const album::Block& b) { return b.layout; });
}

std::vector<album::TextBox> withoutWordsOn(const std::vector<album::TextBox>& texts,
                                           const std::vector<album::Area>& areas) {
  if (areas.empty()) return texts;
  std::vector<album::TextBox> out;
  out.reserve(texts.size());
  for (const auto& t : texts) {
    // Text of another role stays even when it lies on a removed area.
    if (t.role == "design" && onAnyOf(t.area.x + t.area.width / 2, t.area.y + t.area.height / 2, areas)) continue;
    out.push_back(t);
  }
  return out;
}

void dropTiles(album::Spread& s, std::string_view page, double pageWidth) {
  bool left = page == "left";
  filterTiles(s, [&](album::Block& b) {
    // A block belongs to the page its centre is on; a centre exactly on the fold counts as right.
    bool onLeft = pageWidth > b.area.x + b.area.width / 2;
    return !(b.layout && onLeft == left);
  });
}

bool isGridCell(const album::Spec& spec, double x, double y, double width, double height) {
  const double W = spec.pageWidth, H = spec.pageHeight;
  for (const auto& g : gridShapes()) {
    for (double offset : {0.0, W}) {
      for (int64_t k = 0; k < g.rows * g.columns; ++k) {
        album::Area c = g.cell(k, offset, W, H);
        if (std::abs(c.x - x) < kNear && std::abs(c.y - y) < kNear && std::abs(c.width - width) < kNear &&
            std::abs(c.height - height) < kNear) {
          return true;
        }
      }
    }
  }
  return false;
}

void markTiles(album::Album& a) {
  for (auto& s : a.spreads) {
    if (s.kind == "cover") continue;
    // A spread's own spacing never changes the page size.
    album::Spec spec = album::specOfSpread(a.spec, s);
    bool grid = isTitleGrid(s.design);
    filterTiles(s, [&](album::Block& b) {
      // A held block stays as it is even where it fills a cell, and a block already marked is not
      // judged again.
      if (b.held || b.layout) return true;
      if (!isGridCell(spec, b.area.x, b.area.y, b.area.width, b.area.height)) return true;
      // The made look's blocks are tested against the spread's current boxes too.
      if (grid && !underPhotos(b.area, s.boxes)) {
        b.layout = true;
        return true;
      }
      return false;
    });
  }
}

}  // namespace studio
