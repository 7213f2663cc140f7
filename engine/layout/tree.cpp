#include "layout/tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

namespace layout {

TreePtr LeafOf(int64_t photo) {
  auto t = std::make_shared<Tree>();
  t->Split = Leaf;
  t->Photo = photo;
  return t;
}

TreePtr NodeOf(Split split, TreePtr first, TreePtr second) {
  auto t = std::make_shared<Tree>();
  t->Split = split;
  t->First = std::move(first);
  t->Second = std::move(second);
  return t;
}

TreePtr Copy(const TreePtr& tree) {
  if (!tree) return nullptr;
  auto t = std::make_shared<Tree>(*tree);
  t->First = Copy(tree->First);
  t->Second = Copy(tree->Second);
  return t;
}

namespace {
void signatureInto(const Tree& t, std::string& out) {
  if (t.Split == Leaf || !t.First || !t.Second) {
    out += 'p';
    return;
  }
  out += t.Split;
  out += '(';
  signatureInto(*t.First, out);
  out += ',';
  signatureInto(*t.Second, out);
  out += ')';
}
}  // namespace

std::string Tree::Signature() const {
  std::string out;
  signatureInto(*this, out);
  return out;
}

namespace {
// The node measures as (widthPerHeight, fixedWidth), shared by the tree's own measure and the
// scratch fitting of Best so that both give the very same numbers.
struct Measure {
  double wph = 0;
  double fixed = 0;
};

Measure sideBySide(Measure a, Measure b, double gap) { return {a.wph + b.wph, a.fixed + b.fixed + gap}; }

Measure stacked(Measure a, Measure b, double gap) {
  const double wph = 1 / (1 / a.wph + 1 / b.wph);
  return {wph, wph * (a.fixed / a.wph + b.fixed / b.wph - gap)};
}
}  // namespace

void Tree::measureSideBySide(double gap) {
  const auto m = sideBySide({First->widthPerHeight, First->fixedWidth},
                            {Second->widthPerHeight, Second->fixedWidth}, gap);
  widthPerHeight = m.wph;
  fixedWidth = m.fixed;
}

void Tree::measureStacked(double gap) {
  const auto m = stacked({First->widthPerHeight, First->fixedWidth},
                         {Second->widthPerHeight, Second->fixedWidth}, gap);
  widthPerHeight = m.wph;
  fixedWidth = m.fixed;
}

void Tree::measure(const std::vector<double>& aspects, double gap) {
  switch (Split) {
    case Leaf:
      widthPerHeight = (Photo >= 0 && size_t(Photo) < aspects.size()) ? aspects[size_t(Photo)] : 0;
      fixedWidth = 0;
      return;
    case SideBySide:
    case Stacked:
      if (!First || !Second) return;
      First->measure(aspects, gap);
      Second->measure(aspects, gap);
      if (Split == SideBySide) {
        measureSideBySide(gap);
      } else {
        measureStacked(gap);
      }
      return;
    default:
      return;
  }
}

void Tree::place(std::vector<Rect>& rects, double x, double y, double w, double h, double gap) const {
  switch (Split) {
    case Leaf:
      if (Photo >= 0 && size_t(Photo) < rects.size()) rects[size_t(Photo)] = Rect{x, y, w, h};
      return;
    case SideBySide: {
      if (!First || !Second) return;
      const double w1 = First->widthAt(h);
      First->place(rects, x, y, w1, h, gap);
      Second->place(rects, x + w1 + gap, y, w - w1 - gap, h, gap);
      return;
    }
    case Stacked: {
      if (!First || !Second) return;
      const double h1 = First->heightAt(w);
      First->place(rects, x, y, w, h1, gap);
      Second->place(rects, x, y + h1 + gap, w, h - h1 - gap, gap);
      return;
    }
    default:
      return;
  }
}

double cropShare(double a, double b) {
  if (a > b) return 1 - b / a;
  return 1 - a / b;
}

std::pair<double, double> stretchFactors(double w, double h, double W, double H, double maxCrop) {
  const double limit = 1 / (1 - maxCrop);  // maxCrop 1 gives +inf: no limit
  if (W > w) return {std::min(W / w, limit), 1.0};
  if (H > h) return {1.0, std::min(H / h, limit)};
  return {1.0, 1.0};
}

namespace {
// Every leaf must name a photo with a usable aspect; otherwise the sizes turn into NaN or
// zero-wide boxes that no page can show.
bool leavesUsable(const Tree& t, const std::vector<double>& aspects) {
  if (t.Split == Leaf) {
    if (t.Photo < 0 || size_t(t.Photo) >= aspects.size()) return false;
    const double a = aspects[size_t(t.Photo)];
    return std::isfinite(a) && a > 0;
  }
  if (t.Split != SideBySide && t.Split != Stacked) return false;
  if (!t.First || !t.Second) return false;
  return leavesUsable(*t.First, aspects) && leavesUsable(*t.Second, aspects);
}

// Working room of one fit. Best fits every tree of a catalogue through one of these, without
// copying or writing to the catalogue's shared nodes; only the trees it returns are copied.
struct Scratch {
  std::vector<Measure> measures;  // per node, in pre-order
  std::vector<Rect> placed;
  std::vector<Rect> rects;
  std::vector<double> crops;
  double coverage = 0;
};

Measure measureInto(const Tree& t, const std::vector<double>& aspects, double gap,
                    std::vector<Measure>& out) {
  const size_t at = out.size();
  out.emplace_back();
  Measure m;
  if (t.Split == Leaf) {
    m = {aspects[size_t(t.Photo)], 0};
  } else {
    const Measure a = measureInto(*t.First, aspects, gap, out);
    const Measure b = measureInto(*t.Second, aspects, gap, out);
    m = t.Split == SideBySide ? sideBySide(a, b, gap) : stacked(a, b, gap);
  }
  out[at] = m;
  return m;
}

void placeInto(const Tree& t, const std::vector<Measure>& ms, size_t& next, std::vector<Rect>& rects,
               double x, double y, double w, double h, double gap) {
  ++next;  // this node's measure
  if (t.Split == Leaf) {
    rects[size_t(t.Photo)] = Rect{x, y, w, h};
    return;
  }
  const Measure& first = ms[next];
  if (t.Split == SideBySide) {
    const double w1 = first.wph * h + first.fixed;
    placeInto(*t.First, ms, next, rects, x, y, w1, h, gap);
    placeInto(*t.Second, ms, next, rects, x + w1 + gap, y, w - w1 - gap, h, gap);
  } else {
    const double h1 = (w - first.fixed) / first.wph;
    placeInto(*t.First, ms, next, rects, x, y, w, h1, gap);
    placeInto(*t.Second, ms, next, rects, x, y + h1 + gap, w, h - h1 - gap, gap);
  }
}

// The fitting steps after the usability check: rectangles, crops and coverage into s.
bool fitInto(const Tree& tree, const std::vector<double>& aspects, bool fill, double W, double H,
             double gap, double maxCrop, Scratch& s) {
  s.measures.clear();
  const Measure root = measureInto(tree, aspects, gap, s.measures);
  const double wph = root.wph;
  const double h = std::min(H, (W - root.fixed) / wph);
  if (!(wph > 0) || !(h > 0) || !std::isfinite(h)) return false;
  const double w = wph * h + root.fixed;

  const size_t n = aspects.size();
  s.placed.assign(n, Rect{});
  size_t next = 0;
  placeInto(tree, s.measures, next, s.placed, 0, 0, w, h, gap);

  auto [sx, sy] = stretchFactors(w, h, W, H, maxCrop);
  if (fill) {
    sx = W / w;
    sy = H / h;
  }
  s.rects.resize(n);
  s.crops.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Rect& r = s.placed[i];
    Rect& out = s.rects[i];
    out.X = r.X * sx + (W - w * sx) / 2;
    out.Y = r.Y * sy + (H - h * sy) / 2;
    out.Width = r.Width * sx;
    out.Height = r.Height * sy;
    s.crops[i] = cropShare(aspects[i], out.Width / out.Height);
  }
  if (fill) {
    for (double c : s.crops) {
      if (c > maxCrop + 1e-9) return false;
    }
  }
  s.coverage = (w * sx) * (h * sy) / (W * H);
  return true;
}
}  // namespace

std::optional<Arrangement> Fit(const TreePtr& tree, const std::vector<double>& aspects, bool fill,
                               double W, double H, double gap, double maxCrop) {
  if (!tree || !leavesUsable(*tree, aspects)) return std::nullopt;
  tree->measure(aspects, gap);
  Scratch s;
  if (!fitInto(*tree, aspects, fill, W, H, gap, maxCrop, s)) return std::nullopt;
  Arrangement a;
  a.Tree = tree;
  a.Rects = std::move(s.rects);
  a.Crops = std::move(s.crops);
  a.Coverage = s.coverage;
  a.Score = 0;
  return a;
}

double sizeBalance(const std::vector<Rect>& rects) {
  double largest = 0, smallest = std::numeric_limits<double>::infinity();
  for (const Rect& r : rects) {
    const double area = r.Width * r.Height;
    largest = std::max(largest, area);
    smallest = std::min(smallest, area);
  }
  if (largest == 0) return 1;
  return std::min(1.0, (smallest / largest) / 0.28);
}

double averageCrop(const std::vector<double>& crops) {
  if (crops.empty()) return 0;
  double sum = 0;
  for (double c : crops) sum += c;
  return sum / double(crops.size());
}

double heroBonus(const std::vector<Rect>& rects, const std::vector<double>& strengths) {
  if (rects.size() != strengths.size() || rects.size() < 2) return 0;
  size_t hero = 0;
  double largest = -1;
  for (size_t i = 0; i < rects.size(); ++i) {
    const double area = rects[i].Width * rects[i].Height;
    if (area > largest) {
      largest = area;
      hero = i;
    }
  }
  return strengths[hero];
}

double Score(const Arrangement& a, double cw, double bw, double rw, double hw,
             const std::vector<double>& strengths) {
  return bw * sizeBalance(a.Rects) + cw * a.Coverage - rw * averageCrop(a.Crops) +
         hw * heroBonus(a.Rects, strengths);
}

namespace {
std::vector<TreePtr> everyTreeMemo(int64_t a, int64_t n,
                                   std::map<std::pair<int64_t, int64_t>, std::vector<TreePtr>>& memo) {
  auto key = std::make_pair(a, n);
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  std::vector<TreePtr> out;
  if (n - a == 1) {
    out.push_back(LeafOf(a));
  } else {
    for (int64_t i = a + 1; i <= n - 1; ++i) {
      const auto lefts = everyTreeMemo(a, i, memo);
      const auto rights = everyTreeMemo(i, n, memo);
      for (const auto& l : lefts) {
        for (const auto& r : rights) {
          out.push_back(NodeOf(SideBySide, l, r));
          out.push_back(NodeOf(Stacked, l, r));
        }
      }
    }
  }
  memo.emplace(key, out);
  return out;
}

// A random tree's draws, in the order they were made. Draws and shapes match one to one, so the
// draws (packed as a short key) tell a tree already seen before any node is built.
struct Draws {
  std::vector<std::pair<int64_t, bool>> cuts;  // (c, side by side) of each inner node, pre-order
  std::string key;
};

void drawTree(int64_t a, int64_t b, Random& random, Draws& d) {
  if (b - a <= 1) return;
  const int64_t c = random.Intn(b - a - 1);
  const bool side = random.Intn(2) != 0;
  d.cuts.emplace_back(c, side);
  for (uint64_t v = uint64_t(c) * 2 + (side ? 1 : 0);; v >>= 7) {
    if (v < 0x80) {
      d.key += char(v);
      break;
    }
    d.key += char(0x80 | (v & 0x7f));
  }
  drawTree(a, a + c + 1, random, d);
  drawTree(a + c + 1, b, random, d);
}

TreePtr buildTree(int64_t a, int64_t b, const Draws& d, size_t& next) {
  if (b - a <= 1) return LeafOf(a);
  const auto [c, side] = d.cuts[next++];
  auto first = buildTree(a, a + c + 1, d, next);
  auto second = buildTree(a + c + 1, b, d, next);
  return NodeOf(side ? SideBySide : Stacked, std::move(first), std::move(second));
}
}  // namespace

std::vector<TreePtr> everyTree(int64_t a, int64_t n) {
  if (n - a < 1) return {};
  std::map<std::pair<int64_t, int64_t>, std::vector<TreePtr>> memo;
  return everyTreeMemo(a, n, memo);
}

TreePtr randomTree(int64_t a, int64_t b, Random& random) {
  Draws d;
  drawTree(a, b, random, d);
  size_t next = 0;
  return buildTree(a, b, d, next);
}

std::vector<TreePtr> sampleTrees(int64_t n, Random& random) {
  std::vector<TreePtr> kept;
  std::unordered_set<std::string> seen;
  Draws d;
  for (int draw = 0; draw < 6000 && kept.size() < 1500; ++draw) {
    d.cuts.clear();
    d.key.clear();
    drawTree(0, n, random, d);
    if (!seen.insert(d.key).second) continue;
    size_t next = 0;
    kept.push_back(buildTree(0, n, d, next));
  }
  return kept;
}

std::vector<TreePtr> TreesFor(int64_t n, Random& random) {
  if (n <= 0) return {};
  if (n <= 6) return everyTree(0, n);
  return sampleTrees(n, random);
}

std::vector<Arrangement> Best(const std::vector<double>& aspects, const std::vector<double>& strengths,
                              bool fill, int64_t want, Random& random, double width, double height,
                              double gap, double maxCrop) {
  const auto trees = TreesFor(int64_t(aspects.size()), random);
  // Score every tree in scratch room first; only the trees that are returned get copied.
  struct Kept {
    double score;
    size_t tree;
  };
  std::vector<Kept> kept;
  kept.reserve(trees.size());
  Scratch s;
  for (size_t i = 0; i < trees.size(); ++i) {
    const Tree& t = *trees[i];
    if (!leavesUsable(t, aspects) || !fitInto(t, aspects, fill, width, height, gap, maxCrop, s)) continue;
    Arrangement view;  // scored through the same function that scores returned arrangements
    view.Rects.swap(s.rects);
    view.Crops.swap(s.crops);
    view.Coverage = s.coverage;
    const double score = Score(view, scoreWeights.coverage, scoreWeights.balance, scoreWeights.crop,
                               scoreWeights.hero, strengths);
    view.Rects.swap(s.rects);
    view.Crops.swap(s.crops);
    kept.push_back({score, i});
  }
  if (kept.empty() && fill && maxCrop < 0.6) {
    return Best(aspects, strengths, fill, want, random, width, height, gap, 0.6);
  }
  // A NaN score (from a NaN strength) ranks last, so the comparison stays a strict weak order.
  auto rank = [](double x) { return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x; };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const Kept& x, const Kept& y) { return rank(x.score) > rank(y.score); });
  const size_t keep = want <= 0 ? 0 : size_t(want);
  if (keep < kept.size()) kept.resize(keep);

  std::vector<Arrangement> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) {
    auto a = Fit(Copy(trees[k.tree]), aspects, fill, width, height, gap, maxCrop);
    a->Score = k.score;
    out.push_back(std::move(*a));
  }
  return out;
}

}  // namespace layout
