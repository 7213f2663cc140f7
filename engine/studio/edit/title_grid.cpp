/*
 * Builds title-grid options by trying each design id against the cell shapes in order and keeping
 * the first that works. For one id and shape, titleGridIn chooses the grid's photos, lays their
 * boxes, fills the other page, then adds the tiles and words. A step that can't be met gives false
 * with an empty option, and the next shape is tried. Photo ids are places in the photos list, and
 * a grid is kept only when it has as many boxes as ids.
 */
#include "studio/edit/title_grid.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "album/rules.h"
#include "core/text.h"
#include "covers/cover_designs.h"
#include "covers/cover_photos.h"
#include "covers/paper.h"
#include "spread/safe.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_paper.h"

namespace studio {

namespace {

constexpr double kGridScore = 0.4;
constexpr std::string_view kIds[] = {"titlegrid", "titlegrid-right", "titlegrid-two"};

const photo::Photo* photoAtPlace(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id < 0 || static_cast<size_t>(id) >= photos.size()) return nullptr;
  return &photos[static_cast<size_t>(id)];
}

// The share of the photo lost when it is cropped to the cell: aspect 1.5 in a square cell gives 1
// - 1 / 1.5 = 0.33, and equal aspects give 0. The negated tests also catch NaN, which counts as
// the worst mismatch, 1.
double mismatch(double a, double x) {
  if (!(a > 0) || !(x > 0)) return 1;
  return a > x ? 1 - x / a : 1 - a / x;
}

album::Area cellOf(const album::Spec& spec, const gridShape& shape, double x0, int64_t k) {
  return shape.cell(k, x0, spec.pageWidth, spec.pageHeight);
}

// The cells are equal, so the first one speaks for all, and the page's start doesn't affect its
// aspect.
double cellAspectOf(const album::Spec& spec, const gridShape& shape) { return cellOf(spec, shape, 0, 0).Aspect(); }

album::Block tile(const album::Area& cell, std::string colour) {
  album::Block b;
  b.area = cell;
  b.colour = std::move(colour);
  // Marks the block as a layout tile, which flipPage moves along with the photos.
  b.layout = true;
  return b;
}

// Centres a text box on the cell, even when it is wider than the cell. `size` is in inches and the
// stored size in points, so 0.5 gives 36 points in a box 0.65 high.
album::TextBox wordsIn(std::string text, double width, double size, const album::Area& cell) {
  album::TextBox t;
  const double height = 1.3 * size;
  t.area = {cell.x + (cell.width - width) / 2, cell.y + (cell.height - height) / 2, width, height};
  t.text = std::move(text);
  t.size = 72 * size;
  t.align = "center";
  t.bold = true;
  t.role = "design";
  return t;
}

// At least 1, because the callers divide by it.
double lettersOf(std::string_view text) { return static_cast<double>(std::max<size_t>(covers::charCount(text), 1)); }

}  // namespace

bool holdsInGrid(double x, const photo::Photo& photo) {
  const double a = photo.Aspect;
  if (!(a > 0)) return false;
  // The tiny excess lets a mismatch of 0.34 pass despite rounding. A 3:2 photo in a square cell
  // loses 0.33 and passes; a 16:9 one loses 0.44 and fails.
  if (mismatch(a, x) > 0.340000001) return false;
  // The shares of the photo's width and height the cell can show; one of them is always 1. Aspect
  // 1.5 in a square cell shows 0.67 of the width and the full height.
  const double widthShare = a > x ? x / a : 1;
  const double heightShare = a > x ? 1 : a / x;
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  // Grows one rectangle around all the faces, leaving out those marked as not a face.
  for (const photo::Face& f : photo.Faces) {
    if (f.NotFace) continue;
    if (!any) {
      left = f.X, top = f.Y, right = f.X + f.W, bottom = f.Y + f.H;
      any = true;
    } else {
      left = std::min(left, f.X), top = std::min(top, f.Y);
      right = std::max(right, f.X + f.W), bottom = std::max(bottom, f.Y + f.H);
    }
  }
  if (!any) return true;
  const double w = right - left, h = bottom - top;
  // Only the size of the rectangle is tested, not its place: with 0.67 of the width showing, the
  // faces may span at most 0.64.
  if (w > 0.96 * widthShare || h > 0.96 * heightShare) return false;
  // A tall photo whose faces span little height may lose at most 6% of its height: aspect 0.67 in
  // a cell of 0.8 shows only 0.83 and is refused.
  if (a < 1 && h < 0.12) return heightShare >= 0.94;
  return true;
}

gridPick gridPicks(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids, size_t n,
                   double cellAspect) {
  struct candidate {
    int64_t id;
    double mismatch;
    double quality;
  };
  std::vector<candidate> cands;
  for (int64_t id : ids) {
    const photo::Photo* p = photoAtPlace(photos, id);
    // Unknown ids and unsuitable photos are left out here, but they still reach `others` when
    // enough candidates remain.
    if (p && holdsInGrid(cellAspect, *p)) cands.push_back({id, mismatch(p->Aspect, cellAspect), p->Strength()});
  }
  if (cands.size() < n) return {};
  auto before = [](const candidate& a, const candidate& b) {
    if (a.mismatch < b.mismatch - 0.01) return true;
    return std::abs(a.mismatch - b.mismatch) <= 0.01 && a.quality > b.quality;
  };
  // Not a strict weak order across the 0.01 band, so no library sort: a stable insertion sort is
  // defined for any comparison.
  for (size_t i = 1; i < cands.size(); ++i) {
    // Moves forward only past candidates it strictly beats, so ties keep their given order.
    candidate c = cands[i];
    size_t j = i;
    for (; j > 0 && before(c, cands[j - 1]); --j) cands[j] = cands[j - 1];
    cands[j] = c;
  }
  std::vector<int64_t> chosen;
  for (size_t k = 0; k < n; ++k) chosen.push_back(cands[k].id);
  gridPick out;
  for (int64_t id : ids) {
    auto it = std::find(chosen.begin(), chosen.end(), id);
    if (it != chosen.end()) {
      out.picked.push_back(id);
      // Each choice is used up once, so an id listed twice is picked only as often as it was
      // chosen.
      chosen.erase(it);
    } else {
      out.others.push_back(id);
    }
  }
  out.ok = true;
  return out;
}

std::vector<album::PhotoBox> gridBoxes(const album::Spec& spec, const std::vector<photo::Photo>& photos, double x0,
                                       const std::vector<int64_t>& ids, const gridShape& shape) {
  std::vector<album::PhotoBox> out;
  size_t next = 0;
  for (int64_t k = 0; k < shape.rows * shape.columns && next < ids.size(); ++k) {
    // The title cell takes no id, so the next photo goes to the cell after it.
    if (k == shape.title) continue;
    const photo::Photo* p = photoAtPlace(photos, ids[next++]);
    // The id is already used up, so its cell stays empty and the box count falls short, which
    // titleGridIn turns down.
    if (!p) continue;
    const album::Area c = cellOf(spec, shape, x0, k);
    out.push_back(covers::boxIn(*p, c.x, c.y, c.width, c.height));
  }
  return out;
}

std::vector<album::PhotoBox> otherPage(const album::Spec& spec, const std::vector<photo::Photo>& photos, double x0,
                                       const std::vector<int64_t>& ids, int64_t seed, const layoutEngine& engine) {
  if (ids.size() == 1) {
    const photo::Photo* p = photoAtPlace(photos, ids.front());
    // A single photo that can't fill the page falls through to the engine like any larger group.
    if (p && holdsInGrid(spec.pageWidth / spec.pageHeight, *p)) {
      return {covers::boxIn(*p, x0, 0, spec.pageWidth, spec.pageHeight)};
    }
  }
  // The exact comparison holds because titleGridIn passes either 0 or the page width.
  auto opts = engine.optionsOnPage(spec, photos, ids, x0 == 0 ? "left" : "right", 1, seed);
  if (opts.empty()) return {};
  return std::move(opts.front().Boxes);
}

album::TextBox namesUp(std::string_view names, const album::Area& cell) {
  const std::string text = core::trim_space(covers::capitals(names));
  // The line is measured along the cell's height because the box is turned afterwards. In a cell 4
  // by 5 with ten letters, the length is 4.2 and the size is the smaller of 0.8 and 4.2 / 6.2 =
  // 0.68.
  const double b = 0.84 * cell.height;
  const double s = std::min(0.2 * cell.width, b / (0.62 * lettersOf(text)));
  album::TextBox t = wordsIn(text, b, s, cell);
  t.font = "Bahnschrift";
  t.colour = "#F4F1EA";
  t.rotate = -90;
  return t;
}

album::TextBox dateWords(std::string_view date, const album::Area& cell) {
  const std::string text = core::trim_space(date);
  const double b = 0.8 * cell.width;
  // The same sum for upright words: in a cell 4 by 5 with ten letters, 3.2 / 6.2 = 0.52 would fit
  // the width, but the height limits the size to 0.5.
  const double s = std::min(0.1 * cell.height, b / (0.62 * lettersOf(text)));
  album::TextBox t = wordsIn(text, b, s, cell);
  t.font = "Century Gothic";
  t.colour = "#2A2622";
  return t;
}

std::string deepened(std::string_view colour) {
  album::rgb c;
  if (!album::rgbOf(colour, c)) return "#2B2C2F";
  // Mixes 45% of the channel with 55% of a dark grey at 0.09, so channels from 0 to 1 give 13 to
  // 127 and fit two hexadecimal digits.
  auto byte = [](double v) { return static_cast<int>(std::round((0.45 * v + 0.0495) * 255)); };
  return fmt::format("#{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

std::pair<spread::Option, bool> titleGridIn(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                            std::string_view id, const std::vector<int64_t>& ids,
                                            const gridShape& shape, const titleWords& words,
                                            const layoutEngine& engine) {
  const std::pair<spread::Option, bool> none{spread::Option{}, false};
  const bool two = id == "titlegrid-two";
  if (id != "titlegrid" && id != "titlegrid-right" && !two) return none;
  const double w = spec.pageWidth;
  // The grid takes the left page except for "titlegrid-right"; "titlegrid-two" starts there too
  // and lays its second grid on the right.
  const double gridX = id == "titlegrid-right" ? w : 0, otherX = w - gridX;
  const covers::paperColours colours = covers::spreadColours(photos, ids);
  const double aspect = cellAspectOf(spec, shape);
  // One cell is kept for the title, so a grid of 4 cells holds 3 photos.
  const size_t cells = static_cast<size_t>(shape.rows * shape.columns), p = cells - 1;
  spread::Option o;
  std::vector<album::Block> tiles;
  std::vector<album::TextBox> texts;

  if (two) {
    // Two grids must use up the photos exactly: 6 for 4 cells each.
    if (ids.size() != 2 * p) return none;
    const std::vector<int64_t> first(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(p));
    const std::vector<int64_t> second(ids.begin() + static_cast<std::ptrdiff_t>(p), ids.end());
    // Asking for as many photos as the list holds turns gridPicks into a test that every one suits
    // its cell; the picks are dropped and the given order is laid.
    if (!gridPicks(photos, first, p, aspect).ok || !gridPicks(photos, second, p, aspect).ok) return none;
    o.Boxes = gridBoxes(spec, photos, 0, first, shape);
    auto right = gridBoxes(spec, photos, w, second, shape);
    o.Boxes.insert(o.Boxes.end(), right.begin(), right.end());
    const album::Area cell = cellOf(spec, shape, w, shape.title);
    tiles.push_back(tile(cell, colours.Soft.front()));
    if (!core::trim_space(words.date).empty()) texts.push_back(dateWords(words.date, cell));
  } else {
    // At least one photo more than the grid holds, so the other page is never left empty by
    // choice.
    if (ids.size() < cells) return none;
    gridPick pick = gridPicks(photos, ids, p, aspect);
    if (!pick.ok) return none;
    o.Boxes = gridBoxes(spec, photos, gridX, pick.picked, shape);
    auto rest = otherPage(spec, photos, otherX, pick.others, words.seed, engine);
    o.Boxes.insert(o.Boxes.end(), rest.begin(), rest.end());
  }
  // Catches an other page the engine couldn't lay, so no photo drops out of the spread unnoticed.
  if (o.Boxes.size() != ids.size()) return none;

  const album::Area titleCell = cellOf(spec, shape, gridX, shape.title);
  // The title tile and the names go in at the front, ahead of a date tile and date words already
  // added.
  tiles.insert(tiles.begin(), tile(titleCell, deepened(colours.Deep.front())));
  if (!core::trim_space(words.names).empty()) texts.insert(texts.begin(), namesUp(words.names, titleCell));
  spread::KeepFacesSafe(spec, photos, o.Boxes, "both");
  o.Name = "Title grid";
  o.Style = "design:" + std::string(id);
  o.Score = kGridScore;
  o.Blocks = std::move(tiles);
  o.Texts = std::move(texts);
  return {std::move(o), true};
}

std::pair<spread::Option, bool> titleGridOf(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                            const std::vector<int64_t>& ids, std::string_view id,
                                            const titleWords& words, const layoutEngine& engine) {
  // The order of the shapes is the order of preference, since the first one that fits ends the
  // search.
  for (const gridShape& shape : gridShapes()) {
    auto grid = titleGridIn(spec, photos, id, ids, shape, words, engine);
    if (grid.second) return grid;
  }
  return {spread::Option{}, false};
}

std::vector<spread::Option> titleGrids(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<int64_t>& ids, const titleWords& words,
                                       const layoutEngine& engine) {
  std::vector<spread::Option> out;
  for (std::string_view id : kIds) {
    auto [grid, ok] = titleGridOf(spec, photos, ids, id, words, engine);
    // A design that fits no shape is simply left out, so the list may be empty.
    if (ok) out.push_back(std::move(grid));
  }
  return out;
}

}  // namespace studio
