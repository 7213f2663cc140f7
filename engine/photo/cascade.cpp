/*
 * Reads a boosted cascade of LBP features from XML and slides its window over a gray picture to
 * find faces of many sizes. Load hands the file's text to Parse, which checks feature rectangles
 * and indexes because Run uses them unchecked. Run keeps the window fixed and shrinks the picture
 * level by level, builds an integral image for each level, and sends the windows through the
 * stages until one rejects them. Finds come back in the pixels of the source picture, and
 * clusterDetections can then merge such a list. Run works in local buffers and leaves the cascade
 * unchanged.
 */
#include "photo/cascade.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <pugixml.hpp>

#include "photo/upright.h"

namespace photo {
namespace {

// Stops without an error at the first word that is not a T, so callers must check the count: "0 -1
// x 5" gives two ints. Null text gives an empty list.
template <class T>
std::vector<T> numbers(const char* text) {
  std::vector<T> out;
  std::istringstream in(text ? text : "");
  T v;
  while (in >> v) out.push_back(v);
  return out;
}

}  // namespace

core::Result<Cascade> Cascade::Load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return core::fail(core::os_error("open", path, errno));
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  auto c = Parse(text);
  if (!c) return core::fail(core::wrapf(c.error(), "face cascade {}", path));
  return c;
}

core::Result<Cascade> Cascade::Parse(std::string_view xml) {
  pugi::xml_document doc;
  auto parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) return core::fail(core::errorf("not XML: {}", parsed.description()));
  pugi::xml_node root = doc.child("opencv_storage").child("cascade");
  if (!root) return core::fail("no cascade in the file");
  if (std::string_view(root.child_value("featureType")) != "LBP") return core::fail("not a cascade of LBP features");
  Cascade c;
  int w = std::atoi(root.child_value("width")), h = std::atoi(root.child_value("height"));
  // A missing or non-numeric width reads as 0 and is refused here too.
  if (w <= 0 || w != h || w > 256) return core::fail("the cascade's window is not a sensible square");
  c.window_ = w;
  for (pugi::xml_node f : root.child("features").children("_")) {
    auto r = numbers<int>(f.child_value("rect"));
    // The rectangle is the top left block of a 3 × 3 grid, so the feature reaches three times its
    // width and height. In a window of 24, x = 3 with width 7 ends at 24 and fits; width 8 would
    // end at 27.
    if (r.size() != 4 || r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[0] + 3 * r[2] > w ||
        r[1] + 3 * r[3] > h) {
      return core::fail("a feature of the cascade lies outside its window");
    }
    c.features_.push_back({r[0], r[1], r[2], r[3]});
  }
  // The features must be read before the stages, since each stump's feature index is checked
  // against their number.
  for (pugi::xml_node s : root.child("stages").children("_")) {
    Stage stage;
    stage.threshold = std::strtof(s.child_value("stageThreshold"), nullptr);
    // The stumps of a stage lie side by side in weaks_, so a start and a count describe it.
    stage.first = static_cast<int>(c.weaks_.size());
    for (pugi::xml_node t : s.child("weakClassifiers").children("_")) {
      // Read wider than 32 bits because a subset word may be written unsigned; one too large for
      // int would end the list early.
      auto nodes = numbers<long long>(t.child_value("internalNodes"));
      auto leaves = numbers<float>(t.child_value("leafValues"));
      // Only stumps: left, right, feature and eight words of the category subset.
      if (nodes.size() != 11 || leaves.size() != 2) return core::fail("the cascade holds trees deeper than one split");
      Weak weak;
      if (nodes[2] < 0 || nodes[2] >= static_cast<long long>(c.features_.size())) {
        return core::fail("the cascade names a feature it does not have");
      }
      weak.feature = static_cast<int>(nodes[2]);
      // Only the bit pattern matters: 4294967295 is stored as -1, all 32 bits set.
      for (int i = 0; i < 8; ++i) weak.subset[i] = static_cast<int32_t>(nodes[3 + i]);
      weak.leaf[0] = leaves[0];
      weak.leaf[1] = leaves[1];
      c.weaks_.push_back(weak);
    }
    stage.count = static_cast<int>(c.weaks_.size()) - stage.first;
    if (stage.count == 0) return core::fail("a stage of the cascade is empty");
    c.stages_.push_back(stage);
  }
  // With no stage to reject anything, Run would report every window.
  if (c.stages_.empty()) return core::fail("the cascade has no stages");
  return c;
}

namespace {

// The LBP codes of one feature for n windows side by side, starting at base: the compiler
// turns this into vector code, four or eight windows a step (gcc 12 only at -O3).
#if defined(__clang__)
#define TV_VECTOR_LOOP __attribute__((target_clones("avx2", "default")))
#else
// The CPU decides at run time between the AVX2 copy and the plain one, so the program also runs
// without AVX2.
#define TV_VECTOR_LOOP __attribute__((target_clones("avx2", "default"), optimize("O3")))
#endif
// p holds the 16 grid corners of a feature, row by row, as offsets from a window's top left corner
// in the integral image. A block's sum is top left - top right - bottom left + bottom right.
// Moving x by one moves the whole window one pixel, and out needs room for n codes.
TV_VECTOR_LOOP void lbp_codes(const int32_t* __restrict base, const int32_t* p, int n, uint8_t* __restrict out) {
  const int32_t *c0 = base + p[0], *c1 = base + p[1], *c2 = base + p[2], *c3 = base + p[3];
  const int32_t *c4 = base + p[4], *c5 = base + p[5], *c6 = base + p[6], *c7 = base + p[7];
  const int32_t *c8 = base + p[8], *c9 = base + p[9], *c10 = base + p[10], *c11 = base + p[11];
  const int32_t *c12 = base + p[12], *c13 = base + p[13], *c14 = base + p[14], *c15 = base + p[15];
  for (int x = 0; x < n; ++x) {
    int32_t v0 = c0[x], v1 = c1[x], v2 = c2[x], v3 = c3[x], v4 = c4[x], v5 = c5[x], v6 = c6[x], v7 = c7[x];
    int32_t v8 = c8[x], v9 = c9[x], v10 = c10[x], v11 = c11[x], v12 = c12[x], v13 = c13[x], v14 = c14[x],
            v15 = c15[x];
    int32_t centre = v5 - v6 - v9 + v10;
    // The bits run clockwise from the top left block, 128 down to 1, and a tie with the centre
    // sets the bit, so a flat patch gives 255. Run's later stages use the same order; the two must
    // stay alike, as the subsets are indexed by this code.
    int32_t code = ((v0 - v1 - v4 + v5) >= centre ? 128 : 0) | ((v1 - v2 - v5 + v6) >= centre ? 64 : 0) |
                   ((v2 - v3 - v6 + v7) >= centre ? 32 : 0) | ((v6 - v7 - v10 + v11) >= centre ? 16 : 0) |
                   ((v10 - v11 - v14 + v15) >= centre ? 8 : 0) | ((v9 - v10 - v13 + v14) >= centre ? 4 : 0) |
                   ((v8 - v9 - v12 + v13) >= centre ? 2 : 0) | ((v4 - v5 - v8 + v9) >= centre ? 1 : 0);
    out[x] = static_cast<uint8_t>(code);
  }
}

// The first stages see every window and reject most of them, so they run a whole row of
// windows at a time; the few windows left go through the later stages one by one.
constexpr size_t kRowStages = 2;

}  // namespace

std::vector<Detection> Cascade::Run(const GrayImage& gray, const CascadeParams& params) const {
  std::vector<Detection> found;
  if (gray.empty() || window_ <= 0) return found;
  const int win = window_;
  // Never below 1, so the picture is not enlarged: with a window of 24, min_size 20 starts at
  // faces of 24 pixels and min_size 48 starts at factor 2.
  double factor = std::max(1.0, static_cast<double>(params.min_size) / win);
  std::vector<int32_t> integral;
  // Sixteen corner offsets a feature, for the current stride.
  std::vector<int32_t> offsets(features_.size() * 16);
  std::vector<int> xs, alive, next;
  std::vector<float> sums;
  std::vector<uint8_t> codes;
  // The smaller levels of the pyramid, one after the other in one buffer.
  std::vector<uint8_t> level;
  // The small addend keeps rounding from losing a size equal to max_size. A max_size of 0, the
  // default, gives no finds, and scale must be above 1 for the loop to advance.
  for (; win * factor <= params.max_size + 1e-9; factor *= params.scale) {
    int sw = static_cast<int>(std::lround(gray.width / factor));
    int sh = static_cast<int>(std::lround(gray.height / factor));
    // Later levels are smaller still, so the search can end here.
    if (sw < win || sh < win) break;
    const uint8_t* pixels = gray.pix.data();
    if (factor != 1.0) {
      level.resize(static_cast<size_t>(sw) * sh);
      scaleGrayInto(gray, sw, sh, level.data());
      pixels = level.data();
    }
    // One extra column and row of zeros let blocks at the top and left edges be summed like the
    // others.
    const int stride = sw + 1;
    integral.assign(static_cast<size_t>(stride) * (sh + 1), 0);
    for (int y = 0; y < sh; ++y) {
      int32_t run = 0;
      const uint8_t* row = pixels + static_cast<size_t>(y) * sw;
      int32_t* above = integral.data() + static_cast<size_t>(y) * stride + 1;
      int32_t* here = above + stride;
      for (int x = 0; x < sw; ++x) {
        run += row[x];
        // The row's sum so far plus the cell above. For rows 1 2 and 3 4 the last cell is 3 + 7 =
        // 10.
        here[x] = above[x] + run;
      }
    }
    for (size_t f = 0; f < features_.size(); ++f) {
      const Rect& r = features_[f];
      for (int j = 0; j < 4; ++j) {
        // The offsets depend on the stride, so they are rebuilt for each level. With stride 101
        // and the rectangle 2, 3, 4, 5, the corner j = 1, i = 2 lies at 8 * 101 + 10 = 818.
        for (int i = 0; i < 4; ++i) offsets[f * 16 + j * 4 + i] = (r.y + j * r.h) * stride + r.x + i * r.w;
      }
    }
    // Counted in pixels of the shrunk level. A step of 1.2 puts windows at 0, 1, 2, 3, 4; the
    // minimum of 1 keeps a position from coming twice.
    const double step = std::max(1.0, params.shift * win);
    xs.clear();
    for (double fx = 0; fx + win <= sw; fx += step) xs.push_back(static_cast<int>(fx));
    // xs holds at least 0, because levels narrower than the window ended the loop above. sums and
    // codes are indexed by a window's x, not by its place in xs.
    const int span = xs.back() + 1;
    sums.assign(static_cast<size_t>(span), 0.0f);
    codes.resize(static_cast<size_t>(span));
    for (double fy = 0; fy + win <= sh; fy += step) {
      int y = static_cast<int>(fy);
      const int32_t* row_base = integral.data() + static_cast<size_t>(y) * stride;
      alive = xs;
      size_t s = 0;
      for (; s < stages_.size() && s < kRowStages && !alive.empty(); ++s) {
        const Stage& st = stages_[s];
        // alive stays in rising order, so its ends bound the range. Codes are computed for the
        // gaps too, to keep the vector loop unbroken: 3, 7, 9 gives lo = 3 and n = 7.
        int lo = alive.front(), n = alive.back() - lo + 1;
        for (int x : alive) sums[static_cast<size_t>(x)] = 0;
        for (int k = st.first; k < st.first + st.count; ++k) {
          const Weak& wk = weaks_[static_cast<size_t>(k)];
          lbp_codes(row_base + lo, offsets.data() + static_cast<size_t>(wk.feature) * 16, n, codes.data() + lo);
          for (int x : alive) {
            int code = codes[static_cast<size_t>(x)];
            // The code picks one of 256 bits: its top three bits name the word, the low five the
            // bit. Code 200 is bit 8 of word 6; a set bit takes the first leaf.
            sums[static_cast<size_t>(x)] += wk.leaf[(wk.subset[code >> 5] & (1 << (code & 31))) ? 0 : 1];
          }
        }
        next.clear();
        for (int x : alive) {
          if (sums[static_cast<size_t>(x)] >= st.threshold) next.push_back(x);
        }
        alive.swap(next);
      }
      for (int x : alive) {
        const int32_t* base = row_base + x;
        bool pass = true;
        // Goes on at the stage where the row pass stopped. Each stage has its own sum, so nothing
        // is carried over.
        for (size_t t = s; t < stages_.size() && pass; ++t) {
          const Stage& st = stages_[t];
          float sum = 0;
          for (int k = st.first; k < st.first + st.count; ++k) {
            const Weak& wk = weaks_[static_cast<size_t>(k)];
            const int32_t* p = offsets.data() + static_cast<size_t>(wk.feature) * 16;
            // The 4 × 4 corners of the 3 × 3 blocks, then the nine block sums.
            int32_t c[16];
            for (int q = 0; q < 16; ++q) c[q] = base[p[q]];
            auto block = [&](int i) { return c[i] - c[i + 1] - c[i + 4] + c[i + 5]; };
            int32_t centre = block(5);
            int code = (block(0) >= centre ? 128 : 0) | (block(1) >= centre ? 64 : 0) | (block(2) >= centre ? 32 : 0) |
                       (block(6) >= centre ? 16 : 0) | (block(10) >= centre ? 8 : 0) | (block(9) >= centre ? 4 : 0) |
                       (block(8) >= centre ? 2 : 0) | (block(4) >= centre ? 1 : 0);
            sum += wk.leaf[(wk.subset[code >> 5] & (1 << (code & 31))) ? 0 : 1];
          }
          pass = sum >= st.threshold;
        }
        // The window's centre and size are scaled back to source pixels: x = 10 with a window of
        // 24 at factor 2 gives column 44 and size 48.
        if (pass) found.push_back({(y + win / 2.0) * factor, (x + win / 2.0) * factor, win * factor, 1});
      }
    }
  }
  return found;
}

namespace {

double overlap_of(const Detection& a, const Detection& b) {
  double ax0 = a.col - a.size / 2, ay0 = a.row - a.size / 2;
  double bx0 = b.col - b.size / 2, by0 = b.row - b.size / 2;
  // Cut off at 0, since two negative extents of squares apart both ways would multiply to a
  // positive area. Two squares of 10 shifted by 5 along one axis share 50 of 150, which gives a
  // third.
  double ix = std::max(0.0, std::min(ax0 + a.size, bx0 + b.size) - std::max(ax0, bx0));
  double iy = std::max(0.0, std::min(ay0 + a.size, by0 + b.size) - std::max(ay0, by0));
  double inter = ix * iy;
  double uni = a.size * a.size + b.size * b.size - inter;
  return uni > 0 ? inter / uni : 0;
}

}  // namespace

std::vector<Detection> clusterDetections(const std::vector<Detection>& raw, double overlap) {
  std::vector<Detection> out;
  std::vector<bool> taken(raw.size(), false);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (taken[i]) continue;
    Detection sum;
    int n = 0;
    for (size_t j = i; j < raw.size(); ++j) {
      // Compared with the find that started the cluster, not with the growing mean, so the order
      // of raw affects the result. As j starts at i, that find normally takes itself with an
      // overlap of 1.
      if (taken[j] || overlap_of(raw[i], raw[j]) <= overlap) continue;
      taken[j] = true;
      sum.row += raw[j].row;
      sum.col += raw[j].col;
      sum.size += raw[j].size;
      sum.quality += raw[j].quality;
      ++n;
    }
    // Happens when a find does not even pass against itself, as with size 0 or an overlap limit of
    // 1; it is dropped, which also avoids dividing by 0.
    if (n == 0) continue;
    out.push_back({sum.row / n, sum.col / n, sum.size / n, sum.quality});
  }
  return out;
}

}  // namespace photo
