#include "layout/tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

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

namespace {
// stretchFactors, inlined into the search's loop over every tree.
[[gnu::always_inline]] inline std::pair<double, double> stretchOf(double w, double h, double W, double H,
                                                                  double maxCrop) {
  const double limit = 1 / (1 - maxCrop);  // maxCrop 1 gives +inf: no limit
  if (W > w) return {std::min(W / w, limit), 1.0};
  if (H > h) return {1.0, std::min(H / h, limit)};
  return {1.0, 1.0};
}
}  // namespace

std::pair<double, double> stretchFactors(double w, double h, double W, double H, double maxCrop) {
  return stretchOf(w, h, W, H, maxCrop);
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

// A tree laid out flat in pre-order: an inner node's First follows it directly and its Second
// sits `second` places further on. Best scores whole catalogues in this form, with no node
// allocated and nothing written to shared nodes; only the trees it returns are built.
struct FlatNode {
  Split split;
  // Of the search's own catalogues (the process's list for a few photos, the samples beyond):
  // how many photos the subtree holds (at most 255 told), and its shape's number among the
  // shapes over as many photos when they are few (see shapeMeasures). 0 in any other tree.
  uint8_t len;
  uint16_t shape;
  int32_t photo;
  uint32_t second;
};
static_assert(sizeof(FlatNode) == 12);

using FlatNodes = std::vector<FlatNode>;

void flatten(const Tree& t, FlatNodes& out) {
  const size_t at = out.size();
  out.push_back({t.Split, 0, 0, int32_t(t.Photo), 0});
  if (t.Split == Leaf) return;
  flatten(*t.First, out);
  out[at].second = uint32_t(out.size() - at);
  flatten(*t.Second, out);
}

TreePtr unflatten(const FlatNode* node) {
  if (node->split == Leaf) return LeafOf(node->photo);
  return NodeOf(node->split, unflatten(node + 1), unflatten(node + node->second));
}

// Working room of one fit, reused from tree to tree.
struct Scratch {
  std::vector<Measure> measures;  // per node, in pre-order
  std::vector<Rect> placed;
  std::vector<Rect> rects;
  std::vector<double> crops;
  double coverage = 0;
  std::vector<std::pair<double, double>> sizes;  // per node, in pre-order: width and height
  std::vector<uint32_t> firsts;                  // per node, in pre-order: its first photo
};

Measure measureFlat(const FlatNode* root, size_t i, const std::vector<double>& aspects, double gap,
                    std::vector<Measure>& ms) {
  const FlatNode& node = root[i];
  Measure m;
  if (node.split == Leaf) {
    m = {aspects[size_t(node.photo)], 0};
  } else {
    const Measure a = measureFlat(root, i + 1, aspects, gap, ms);
    const Measure b = measureFlat(root, i + node.second, aspects, gap, ms);
    m = node.split == SideBySide ? sideBySide(a, b, gap) : stacked(a, b, gap);
  }
  ms[i] = m;
  return m;
}

// The same steps as Tree::place, on the flat form.
void placeFlat(const FlatNode* root, size_t i, const std::vector<Measure>& ms, std::vector<Rect>& rects,
               double x, double y, double w, double h, double gap) {
  const FlatNode& node = root[i];
  if (node.split == Leaf) {
    rects[size_t(node.photo)] = Rect{x, y, w, h};
    return;
  }
  const Measure& first = ms[i + 1];
  if (node.split == SideBySide) {
    const double w1 = first.wph * h + first.fixed;
    placeFlat(root, i + 1, ms, rects, x, y, w1, h, gap);
    placeFlat(root, i + node.second, ms, rects, x + w1 + gap, y, w - w1 - gap, h, gap);
  } else {
    const double h1 = (w - first.fixed) / first.wph;
    placeFlat(root, i + 1, ms, rects, x, y, w, h1, gap);
    placeFlat(root, i + node.second, ms, rects, x, y + h1 + gap, w, h - h1 - gap, gap);
  }
}

// The fitting steps after the usability check: rectangles, crops and coverage into s.
bool fitFlat(const FlatNode* root, size_t count, const std::vector<double>& aspects, bool fill, double W,
             double H, double gap, double maxCrop, Scratch& s) {
  s.measures.resize(count);
  const Measure top = measureFlat(root, 0, aspects, gap, s.measures);
  const double wph = top.wph;
  const double h = std::min(H, (W - top.fixed) / wph);
  if (!(wph > 0) || !(h > 0) || !std::isfinite(h)) return false;
  const double w = wph * h + top.fixed;

  const size_t n = aspects.size();
  s.placed.assign(n, Rect{});
  placeFlat(root, 0, s.measures, s.placed, 0, 0, w, h, gap);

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
    // A rectangle shorter than its gap leaves stacked photos no height, or less than none.
    if (!(out.Width > 0) || !(out.Height > 0)) return false;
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

// What Best scores of a fit, with the very same arithmetic as fitFlat: the rectangles' sizes,
// crops and coverage, but not where the rectangles lie, which no score looks at (their X and Y
// are left as they were). The nodes are walked in loops rather than by recursion: a child always
// follows its parent in pre-order, so measures go from the last node back and sizes forwards.
// The outer box comes first and alone: the coverage it gives bounds the score, and most trees
// of a sampled page fall short of the best ones on that bound.
struct Outer {
  double w, h, sx, sy, coverage;
};

// The measures of every shape over up to kLongest neighbouring photos, for every run of photos,
// worked out once per search with the very arithmetic of a walk over one tree: a page's
// catalogue is thousands of trees whose small subtrees are the same few shapes again and
// again. Shapes of one run are numbered in the order of everyTree: by the photo count of the
// First, then First, then Second, side by side before stacked.
class shapeMeasures {
 public:
  static constexpr uint32_t kLongest = 5;
  static constexpr std::array<uint32_t, kLongest + 1> kShapes = {0, 1, 2, 8, 40, 224};

  void build(const std::vector<double>& aspects, double gap) {
    const size_t n = aspects.size();
    longest_ = uint32_t(std::min<size_t>(kLongest, n));
    base_.assign(n * (kLongest + 1), 0);
    size_t total = 0;
    for (uint32_t len = 1; len <= longest_; ++len) {
      for (size_t a = 0; a + len <= n; ++a) {
        base_[a * (kLongest + 1) + len] = total;
        total += kShapes[len];
      }
    }
    m_.resize(total);
    for (size_t a = 0; a < n; ++a) m_[base_[a * (kLongest + 1) + 1]] = {aspects[a], 0};
    for (uint32_t len = 2; len <= longest_; ++len) {
      for (size_t a = 0; a + len <= n; ++a) {
        Measure* out = &m_[base_[a * (kLongest + 1) + len]];
        for (uint32_t f = 1; f < len; ++f) {
          const Measure* firsts = &m_[base_[a * (kLongest + 1) + f]];
          const Measure* seconds = &m_[base_[(a + f) * (kLongest + 1) + (len - f)]];
          for (uint32_t x = 0; x < kShapes[f]; ++x) {
            for (uint32_t y = 0; y < kShapes[len - f]; ++y) {
              *out++ = sideBySide(firsts[x], seconds[y], gap);
              *out++ = stacked(firsts[x], seconds[y], gap);
            }
          }
        }
      }
    }
  }

  uint32_t longest() const { return longest_; }
  // The number of a shape over len photos whose First, over `first` photos, is shape x and
  // whose Second is shape y.
  static uint32_t shapeOf(uint32_t len, uint32_t first, uint32_t x, uint32_t y, bool isStacked) {
    return kBefore[len][first] + (x * kShapes[len - first] + y) * 2 + (isStacked ? 1 : 0);
  }
  const Measure& at(size_t a, uint32_t len, uint32_t shape) const {
    return m_[base_[a * (kLongest + 1) + len] + shape];
  }

 private:
  // Shapes over len photos whose First holds fewer than `first` photos.
  static constexpr std::array<std::array<uint32_t, kLongest + 1>, kLongest + 1> kBefore = [] {
    std::array<std::array<uint32_t, kLongest + 1>, kLongest + 1> all{};
    for (uint32_t len = 2; len <= kLongest; ++len) {
      for (uint32_t f = 2; f < len; ++f) all[len][f] = all[len][f - 1] + 2 * kShapes[f - 1] * kShapes[len - f + 1];
    }
    return all;
  }();

  uint32_t longest_ = 0;
  std::vector<size_t> base_;  // by first photo and length
  std::vector<Measure> m_;
};

// Numbers the shapes of a tree of the search's own catalogues, from its last node back.
void numberShapes(FlatNode* root, size_t count) {
  for (size_t i = count; i-- > 0;) {
    FlatNode& node = root[i];
    if (node.split == Leaf) {
      node.len = 1;
      node.shape = 0;
      continue;
    }
    const FlatNode& a = root[i + 1];
    const FlatNode& b = root[i + node.second];
    const uint32_t len = uint32_t(a.len) + b.len;
    node.len = uint8_t(std::min<uint32_t>(len, 255));
    node.shape = len <= shapeMeasures::kLongest
                     ? uint16_t(shapeMeasures::shapeOf(len, a.len, a.shape, b.shape, node.split == Stacked))
                     : 0;
  }
}

// The measure of the subtree at i, whose first photo is `first`: from the table when it holds
// few photos, else from its parts.
Measure measureOf(const FlatNode* root, size_t i, uint32_t first, const shapeMeasures& table, double gap) {
  const FlatNode& node = root[i];
  if (node.len <= table.longest()) return table.at(first, node.len, node.shape);
  const Measure a = measureOf(root, i + 1, first, table, gap);
  const Measure b = measureOf(root, i + node.second, first + node.second / 2, table, gap);
  return node.split == SideBySide ? sideBySide(a, b, gap) : stacked(a, b, gap);
}

// Every node's measure, for sizing a tree that may be among the best.
void measureAll(const FlatNode* root, size_t count, const std::vector<double>& aspects, double gap,
                const shapeMeasures& table, Scratch& s) {
  Measure* ms = s.measures.data();
  uint32_t* firsts = s.firsts.data();
  const uint32_t longest = table.longest();
  for (size_t i = count; i-- > 0;) {
    const FlatNode& node = root[i];
    if (node.split == Leaf) {
      firsts[i] = uint32_t(node.photo);
      ms[i] = {aspects[size_t(node.photo)], 0};
    } else {
      firsts[i] = firsts[i + 1];
      ms[i] = node.len <= longest ? table.at(firsts[i], node.len, node.shape)
              : node.split == SideBySide ? sideBySide(ms[i + 1], ms[i + node.second], gap)
                                         : stacked(ms[i + 1], ms[i + node.second], gap);
    }
  }
}

// The outer box of a tree of the search's own catalogues, and the measure of its root's First
// (which the balance bound reads) in `first`. A tree's leaves hold its photos in order, so every
// subtree holds a run of them, whose measures the table has; only the nodes above them are
// measured here.
bool outerFlat(const FlatNode* root, bool fill, double W, double H, double gap, double maxCrop,
               const shapeMeasures& table, Outer& o, Measure& first) {
  Measure top;
  const FlatNode& node = root[0];
  if (node.len <= table.longest()) {
    top = table.at(0, node.len, node.shape);
    if (node.split != Leaf) first = table.at(0, root[1].len, root[1].shape);
  } else {
    first = measureOf(root, 1, 0, table, gap);
    const Measure second = measureOf(root, node.second, node.second / 2, table, gap);
    top = node.split == SideBySide ? sideBySide(first, second, gap) : stacked(first, second, gap);
  }
  const double wph = top.wph;
  const double h = std::min(H, (W - top.fixed) / wph);
  if (!(wph > 0) || !(h > 0) || !std::isfinite(h)) return false;
  const double w = wph * h + top.fixed;

  auto [sx, sy] = stretchOf(w, h, W, H, maxCrop);
  if (fill) {
    sx = W / w;
    sy = H / h;
  }
  o = {w, h, sx, sy, (w * sx) * (h * sy) / (W * H)};
  return true;
}

// At most the balance sizeBalance finds for the tree fitted as `o`, from its root's two parts
// alone (1 when they tell nothing). Each part's box is shared by its photos and the gaps
// between them: its smallest photo has at most the part's area over its photo count, its
// largest at least that area less every gap, each no longer than the part's longer side, over
// its photo count. Stretching scales every area alike and leaves the ratio be. A fit whose
// parts have no room is never kept, whatever is said of it here.
constexpr size_t kReciprocals = 64;
constexpr std::array<double, kReciprocals> reciprocals = [] {
  std::array<double, kReciprocals> all{};
  for (size_t k = 1; k < kReciprocals; ++k) all[k] = 1.0 / double(k);
  return all;
}();

double balanceAtMost(const FlatNode* root, const Outer& o, double gap, const Measure& first) {
  const FlatNode& top = root[0];
  if (top.split == Leaf || !(gap >= 0) || !std::isfinite(gap)) return 1;
  double w1 = o.w, h1 = o.h, w2 = o.w, h2 = o.h;
  if (top.split == SideBySide) {
    w1 = first.wph * o.h + first.fixed;
    w2 = o.w - w1 - gap;
  } else {
    h1 = (o.w - first.fixed) / first.wph;
    h2 = o.h - h1 - gap;
  }
  if (!(w1 > 0) || !(h1 > 0) || !(w2 > 0) || !(h2 > 0)) return 1;
  const uint32_t n1 = root[1].len, n2 = root[top.second].len;
  // Multiplied by reciprocals rather than divided: a bound, not a score, with room to spare.
  if (n1 >= kReciprocals || n2 >= kReciprocals) return 1;
  const double r1 = reciprocals[n1], r2 = reciprocals[n2];
  const double a1 = w1 * h1, a2 = w2 * h2;
  const double smallest = std::min(a1 * r1, a2 * r2);
  const double largest = std::max((a1 - (n1 - 1.0) * gap * std::max(w1, h1)) * r1,
                                  (a2 - (n2 - 1.0) * gap * std::max(w2, h2)) * r2);
  const double ratio = smallest / largest * (1 / 0.28);
  if (!(largest > 0) || !std::isfinite(ratio)) return 1;
  return std::min(1.0, ratio * (1 + 1e-9));
}

bool sizesFlat(const FlatNode* root, size_t count, const std::vector<double>& aspects, bool fill, double gap,
               double maxCrop, const Outer& o, Scratch& s) {
  const Measure* ms = s.measures.data();
  const double sx = o.sx, sy = o.sy;
  auto* sizes = s.sizes.data();
  sizes[0] = {o.w, o.h};
  for (size_t i = 0; i < count; ++i) {
    const FlatNode& node = root[i];
    const auto [nw, nh] = sizes[i];
    if (node.split == Leaf) {
      const size_t p = size_t(node.photo);
      Rect& out = s.rects[p];
      out.Width = nw * sx;
      out.Height = nh * sy;
      // A rectangle shorter than its gap leaves stacked photos no height, or less than none.
      if (!(out.Width > 0) || !(out.Height > 0)) return false;
      s.crops[p] = cropShare(aspects[p], out.Width / out.Height);
    } else if (node.split == SideBySide) {
      const Measure& first = ms[i + 1];
      const double w1 = first.wph * nh + first.fixed;
      sizes[i + 1] = {w1, nh};
      sizes[i + node.second] = {nw - w1 - gap, nh};
    } else {
      const Measure& first = ms[i + 1];
      const double h1 = (nw - first.fixed) / first.wph;
      sizes[i + 1] = {nw, h1};
      sizes[i + node.second] = {nw, nh - h1 - gap};
    }
  }
  if (fill) {
    for (double c : s.crops) {
      if (c > maxCrop + 1e-9) return false;
    }
  }
  s.coverage = o.coverage;
  return true;
}
}  // namespace

std::optional<Arrangement> Fit(const TreePtr& tree, const std::vector<double>& aspects, bool fill,
                               double W, double H, double gap, double maxCrop) {
  if (!tree || !leavesUsable(*tree, aspects)) return std::nullopt;
  tree->measure(aspects, gap);
  FlatNodes flat;
  flatten(*tree, flat);
  Scratch s;
  if (!fitFlat(flat.data(), flat.size(), aspects, fill, W, H, gap, maxCrop, s)) return std::nullopt;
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

// The draws of a random tree: through the virtual Intn of any source (tests script theirs), or
// straight from a Seeded, which draws the very same numbers without a virtual call per number.
struct AnyDraws {
  Random* random;
  int64_t intn(int64_t n) { return random->Intn(n); }
};
// The pick of uniformBelow for the bounds a page's cuts need (2 to 16), without a division and
// without a jump on the bound: with l = ceil(log2 n) and m = ceil(2^(63+l) / n), m·n exceeds
// 2^(63+l) by less than n ≤ 2^l, so (m·v) >> (63+l) is the quotient v / n for every v below 2^63,
// and m fits in 64 bits.
struct smallBound {
  uint64_t limit = 0;
  uint64_t m = 0;
  int shift = 0;
};
inline constexpr int64_t kSmallestBound = 2, kLargestBound = 16;
constexpr std::array<smallBound, kLargestBound + 1> smallBounds = [] {
  std::array<smallBound, kLargestBound + 1> all{};
  for (int64_t n = kSmallestBound; n <= kLargestBound; ++n) {
    int l = 0;
    while ((int64_t(1) << l) < n) ++l;
    const unsigned __int128 top = (unsigned __int128)1 << (63 + l);
    all[size_t(n)] = {uniformLimit(n), uint64_t((top + uint64_t(n) - 1) / uint64_t(n)), 63 + l};
  }
  return all;
}();

struct SeededDraws {
  Seeded random;  // a copy of the caller's source, handed back when the drawing ends
  int64_t intn(int64_t n) {
    if (uint64_t(n - kSmallestBound) <= uint64_t(kLargestBound - kSmallestBound)) {
      const smallBound& b = smallBounds[size_t(n)];
      for (;;) {
        const uint64_t v = uint64_t(random.Int63());
        if (v < b.limit) {
          const uint64_t q = uint64_t(((unsigned __int128)b.m * v) >> b.shift);
          return int64_t(v - q * uint64_t(n));
        }
      }
    }
    if (n <= 1) return 0;
    return uniformBelow(n, uniformLimit(n), [this] { return random.Int63(); });
  }
};

// One random tree over photos a..b-1, drawn straight into the flat form at `at`, which has room
// for its 2(b-a)-1 nodes (one leaf when b-a is 1 or less), with `ends` room for b-a-1 numbers. Each inner node draws where it
// cuts and which way, then its First and its Second are drawn in turn, so the draws come in the
// order of a walk from the root. The walk needs no tree: its First over c + 1 photos takes
// 2(c + 1) - 1 nodes, so its Second's place is known at once, leaves come in photo order, and
// only where each pending Second ends is kept. Answers a digest of the draws, which tell one
// shape from another as surely as the nodes do.
template <class Draws>
[[gnu::always_inline]] inline uint64_t drawFlat(int64_t a, int64_t b, Draws& draws, FlatNode* at,
                                                int64_t* ends) {
  uint64_t h = 1469598103934665603ULL;
  FlatNode* p = at;
  int64_t* pending = ends;
  for (;;) {
    while (b - a > 1) {
      const int64_t c = draws.intn(b - a - 1);
      const bool side = draws.intn(2) != 0;
      h = (h ^ uint64_t(c << 1 | int64_t(side))) * 1099511628211ULL;
      *p++ = {side ? SideBySide : Stacked, 0, 0, 0, uint32_t(2 * (c + 1))};
      *pending++ = b;
      b = a + c + 1;
    }
    *p++ = {Leaf, 0, 0, int32_t(a), 0};
    if (pending == ends) break;
    a = b;
    b = *--pending;
  }
  return h ^ (h >> 29);
}

bool sameShape(const FlatNode* x, const FlatNode* y, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (x[i].split != y[i].split || x[i].second != y[i].second) return false;
  }
  return true;
}

constexpr int kMostDraws = 6000;
constexpr size_t kMostTrees = 1500;

// Room for every tree of a sample over n photos and one draw more.
size_t sampleRoom(int64_t n) { return (kMostTrees + 1) * size_t(2 * n - 1); }

// Every draw lands straight after the trees kept so far and stays there only when its shape is
// new, so nothing is copied or allocated per draw. `trees` has room for sampleRoom(n) nodes, left
// unset: every node is written before it is read.
template <class Draws>
size_t sampleWith(int64_t n, Draws& source, FlatNode* trees) {
  // A copy whose address the drawing keeps to itself, so that its state can stay in registers
  // while nodes are written; handed back at the end.
  Draws draws = source;
  const size_t per = size_t(2 * n - 1);
  // An open-addressed set of the kept trees (their number + 1; 0 is free), at most 37 % full.
  constexpr size_t kSlots = 4096;
  static_assert(kSlots > 2 * kMostTrees);
  std::vector<uint32_t> slots(kSlots, 0);
  std::vector<uint64_t> hashes(kMostTrees);
  std::vector<int64_t> ends(static_cast<size_t>(n));
  size_t kept = 0;
  for (int draw = 0; draw < kMostDraws && kept < kMostTrees; ++draw) {
    FlatNode* tree = trees + kept * per;
    // Draws and shapes match one to one, so two draws give one tree exactly when their flat
    // forms have the same node kinds and the same places of second children.
    const uint64_t h = drawFlat(0, n, draws, tree, ends.data());
    size_t slot = size_t(h) & (kSlots - 1);
    bool seen = false;
    for (; slots[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
      const size_t other = slots[slot] - 1;
      if (hashes[other] == h && sameShape(trees + other * per, tree, per)) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    slots[slot] = uint32_t(kept + 1);
    hashes[kept] = h;
    numberShapes(tree, per);
    ++kept;
  }
  source = draws;
  return kept;
}

// The samples drawn last on this thread. A sample depends on nothing but the photo count and
// the state of the draws, and the asks for one spread draw the very same samples again (its
// options and its mosaics from one seed): a kept sample is handed out again, with the draws moved
// on as drawing it would have. A few are kept, none of many photos, and the room of the one used
// longest ago takes the next draw once nobody reads it any more.
struct keptSample {
  int64_t n = 0;
  Seeded before{0};
  Seeded after{0};
  size_t count = 0;
  size_t room = 0;  // nodes
  std::shared_ptr<FlatNode[]> nodes;
  uint64_t used = 0;
};

class keptSamples {
 public:
  static constexpr size_t kEntries = 3;
  static constexpr size_t kMostBytes = size_t(512) << 10;

  const keptSample* find(int64_t n, const Seeded& before) {
    for (keptSample& k : kept_) {
      if (k.count > 0 && k.n == n && k.before.sameState(before)) {
        k.used = ++clock_;
        return &k;
      }
    }
    return nullptr;
  }

  // The entry the next draw of `room` nodes goes into, with room enough that nobody else
  // reads; none when such a sample is too large to keep.
  keptSample* slotFor(size_t room) {
    if (room * sizeof(FlatNode) > kMostBytes) return nullptr;
    keptSample* slot = &kept_[0];
    for (keptSample& k : kept_) {
      if (k.used < slot->used) slot = &k;
    }
    slot->count = 0;
    if (!slot->nodes || slot->nodes.use_count() > 1 || slot->room < room) {
      slot->nodes.reset(new FlatNode[room]);
      slot->room = room;
    }
    slot->used = ++clock_;
    return slot;
  }

 private:
  std::array<keptSample, kEntries> kept_;
  uint64_t clock_ = 0;
};

// Up to 1500 distinct random trees over photos 0..n-1 into `out`, each 2n-1 nodes, in the order
// first drawn; answers their number.
size_t sampleFlat(int64_t n, Random& random, std::shared_ptr<const FlatNode[]>& out) {
  if (n < 1) return 0;
  std::shared_ptr<FlatNode[]> room;
  if (auto* seeded = dynamic_cast<Seeded*>(&random)) {
    thread_local keptSamples samples;
    if (const keptSample* k = samples.find(n, *seeded)) {
      out = k->nodes;
      *seeded = k->after;
      return k->count;
    }
    keptSample* slot = samples.slotFor(sampleRoom(n));
    if (slot) {
      room = slot->nodes;
    } else {
      room.reset(new FlatNode[sampleRoom(n)]);
    }
    const Seeded before = *seeded;
    SeededDraws draws{*seeded};
    const size_t kept = sampleWith(n, draws, room.get());
    *seeded = draws.random;
    if (slot) {
      slot->n = n;
      slot->before = before;
      slot->after = *seeded;
      slot->count = kept;
    }
    out = std::move(room);
    return kept;
  }
  room.reset(new FlatNode[sampleRoom(n)]);
  AnyDraws draws{&random};
  const size_t kept = sampleWith(n, draws, room.get());
  out = std::move(room);
  return kept;
}
}  // namespace

std::vector<TreePtr> everyTree(int64_t a, int64_t n) {
  if (n - a < 1) return {};
  std::map<std::pair<int64_t, int64_t>, std::vector<TreePtr>> memo;
  return everyTreeMemo(a, n, memo);
}

namespace {
// Every tree for 1 to 6 photos in flat form, built once for the process and only read after: the
// search of every page asks for one of them, from any thread.
const FlatNodes& everyTreeFlat(int64_t n) {
  static const auto catalogues = [] {
    std::array<FlatNodes, 7> all;
    for (int64_t k = 1; k <= 6; ++k) {
      const auto trees = everyTree(0, k);
      all[size_t(k)].reserve(trees.size() * size_t(2 * k - 1));
      for (const auto& t : trees) {
        const size_t at = all[size_t(k)].size();
        flatten(*t, all[size_t(k)]);
        numberShapes(&all[size_t(k)][at], all[size_t(k)].size() - at);
      }
    }
    return all;
  }();
  return catalogues[size_t(n)];
}
}  // namespace

TreePtr randomTree(int64_t a, int64_t b, Random& random) {
  FlatNodes flat(size_t(std::max<int64_t>(2 * (b - a) - 1, 1)));
  std::vector<int64_t> ends(flat.size());
  AnyDraws draws{&random};
  drawFlat(a, b, draws, flat.data(), ends.data());
  return unflatten(flat.data());
}

std::vector<TreePtr> sampleTrees(int64_t n, Random& random) {
  std::shared_ptr<const FlatNode[]> flat;
  const size_t count = sampleFlat(n, random, flat);
  const size_t per = size_t(2 * n - 1);
  std::vector<TreePtr> trees;
  trees.reserve(count);
  for (size_t k = 0; k < count; ++k) trees.push_back(unflatten(&flat[k * per]));
  return trees;
}

std::vector<TreePtr> TreesFor(int64_t n, Random& random) {
  if (n <= 0) return {};
  if (n <= 6) return everyTree(0, n);
  return sampleTrees(n, random);
}

std::vector<Arrangement> Best(const std::vector<double>& aspects, const std::vector<double>& strengths,
                              bool fill, int64_t want, Random& random, double width, double height,
                              double gap, double maxCrop) {
  // The catalogue of TreesFor, in flat form and in the same order (drawing the same numbers).
  const int64_t n = int64_t(aspects.size());
  const size_t per = n > 0 ? size_t(2 * n - 1) : 0;
  std::shared_ptr<const FlatNode[]> sampled;
  const FlatNode* nodes = nullptr;
  size_t count = 0;
  if (n > 6) {
    count = sampleFlat(n, random, sampled);
    nodes = sampled.get();
  } else if (n > 0) {
    const FlatNodes& every = everyTreeFlat(n);
    nodes = every.data();
    count = every.size() / per;
  }
  // A photo without a usable aspect fits no tree at all.
  bool usable = true;
  for (double a : aspects) usable = usable && std::isfinite(a) && a > 0;

  struct Kept {
    double score;
    size_t tree;
  };
  std::vector<Kept> kept;
  kept.reserve(count);
  Scratch s;
  s.measures.resize(per);
  s.sizes.resize(per);
  s.firsts.resize(per);
  shapeMeasures table;
  if (usable) table.build(aspects, gap);
  s.rects.resize(aspects.size());
  s.crops.resize(aspects.size());
  Arrangement view;  // scored through the same function that scores returned arrangements
  // A score is at most its coverage with a full balance, no crop and the strongest photo as the
  // hero, rounded the same way; a tree whose bound falls below the `want`th best score so far
  // can never be among the answers, so only its outer box is worked out. The ranks of the best
  // `want` so far sit in a min-heap.
  const size_t wanted = want > 0 ? size_t(want) : 0;
  double strongest = 0;
  bool bounded = wanted > 0;
  for (double x : strengths) {
    bounded = bounded && std::isfinite(x);
    strongest = std::max(strongest, x);
  }
  const bool heroCounts = strengths.size() == aspects.size() && aspects.size() >= 2;
  auto rank = [](double x) { return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x; };
  std::vector<double> best;  // min-heap of the highest ranks so far, at most `wanted`
  best.reserve(wanted);
  Outer outer;
  Measure rootFirst;
  for (size_t k = 0; usable && k < count; ++k) {
    const FlatNode* tree = nodes + k * per;
    if (!outerFlat(tree, fill, width, height, gap, maxCrop, table, outer, rootFirst)) continue;
    if (bounded && best.size() == wanted) {
      const double bound = scoreWeights.balance * 1.0 + scoreWeights.coverage * outer.coverage -
                           scoreWeights.crop * 0.0 + scoreWeights.hero * (heroCounts ? strongest : 0.0);
      if (bound < best.front()) continue;
      // The balance bounded by the root's two parts, a little generously for rounding.
      const double balance = balanceAtMost(tree, outer, gap, rootFirst);
      if (balance < 1 && bound - scoreWeights.balance * (1.0 - balance) + 1e-9 < best.front()) continue;
    }
    measureAll(tree, per, aspects, gap, table, s);
    if (!sizesFlat(tree, per, aspects, fill, gap, maxCrop, outer, s)) continue;
    view.Rects.swap(s.rects);
    view.Crops.swap(s.crops);
    view.Coverage = s.coverage;
    const double score = Score(view, scoreWeights.coverage, scoreWeights.balance, scoreWeights.crop,
                               scoreWeights.hero, strengths);
    view.Rects.swap(s.rects);
    view.Crops.swap(s.crops);
    kept.push_back({score, k});
    if (bounded) {
      const double r = rank(score);
      if (best.size() < wanted) {
        best.push_back(r);
        std::push_heap(best.begin(), best.end(), std::greater<>());
      } else if (r > best.front()) {
        std::pop_heap(best.begin(), best.end(), std::greater<>());
        best.back() = r;
        std::push_heap(best.begin(), best.end(), std::greater<>());
      }
    }
  }
  if (kept.empty() && fill && maxCrop < 0.6) {
    return Best(aspects, strengths, fill, want, random, width, height, gap, 0.6);
  }
  // Highest score first, catalogue order among equal scores: with the catalogue position as the
  // tie-break the order is total, so picking the first `want` by a partial sort gives exactly
  // what a stable sort would. A NaN score (from a NaN strength) ranks last.
  auto before = [&](const Kept& x, const Kept& y) {
    const double a = rank(x.score), b = rank(y.score);
    return a != b ? a > b : x.tree < y.tree;
  };
  const size_t keep = want <= 0 ? 0 : std::min(size_t(want), kept.size());
  std::partial_sort(kept.begin(), kept.begin() + std::ptrdiff_t(keep), kept.end(), before);
  kept.resize(keep);

  std::vector<Arrangement> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) {
    auto a = Fit(unflatten(nodes + k.tree * per), aspects, fill, width, height, gap, maxCrop);
    if (!a) continue;
    a->Score = k.score;
    out.push_back(std::move(*a));
  }
  return out;
}

}  // namespace layout
