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
  if (w <= 0 || w != h || w > 256) return core::fail("the cascade's window is not a sensible square");
  c.window_ = w;
  for (pugi::xml_node f : root.child("features").children("_")) {
    auto r = numbers<int>(f.child_value("rect"));
    if (r.size() != 4 || r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[0] + 3 * r[2] > w ||
        r[1] + 3 * r[3] > h) {
      return core::fail("a feature of the cascade lies outside its window");
    }
    c.features_.push_back({r[0], r[1], r[2], r[3]});
  }
  for (pugi::xml_node s : root.child("stages").children("_")) {
    Stage stage;
    stage.threshold = std::strtof(s.child_value("stageThreshold"), nullptr);
    stage.first = static_cast<int>(c.weaks_.size());
    for (pugi::xml_node t : s.child("weakClassifiers").children("_")) {
      auto nodes = numbers<long long>(t.child_value("internalNodes"));
      auto leaves = numbers<float>(t.child_value("leafValues"));
      // Only stumps: left, right, feature and eight words of the category subset.
      if (nodes.size() != 11 || leaves.size() != 2) return core::fail("the cascade holds trees deeper than one split");
      Weak weak;
      if (nodes[2] < 0 || nodes[2] >= static_cast<long long>(c.features_.size())) {
        return core::fail("the cascade names a feature it does not have");
      }
      weak.feature = static_cast<int>(nodes[2]);
      for (int i = 0; i < 8; ++i) weak.subset[i] = static_cast<int32_t>(nodes[3 + i]);
      weak.leaf[0] = leaves[0];
      weak.leaf[1] = leaves[1];
      c.weaks_.push_back(weak);
    }
    stage.count = static_cast<int>(c.weaks_.size()) - stage.first;
    if (stage.count == 0) return core::fail("a stage of the cascade is empty");
    c.stages_.push_back(stage);
  }
  if (c.stages_.empty()) return core::fail("the cascade has no stages");
  return c;
}

std::vector<Detection> Cascade::Run(const GrayImage& gray, const CascadeParams& params) const {
  std::vector<Detection> found;
  if (gray.empty() || window_ <= 0) return found;
  const int win = window_;
  double factor = std::max(1.0, static_cast<double>(params.min_size) / win);
  std::vector<int32_t> integral;
  // Sixteen corner offsets a feature, for the current stride.
  std::vector<int32_t> offsets(features_.size() * 16);
  for (; win * factor <= params.max_size + 1e-9; factor *= params.scale) {
    int sw = static_cast<int>(std::lround(gray.width / factor));
    int sh = static_cast<int>(std::lround(gray.height / factor));
    if (sw < win || sh < win) break;
    GrayImage small = factor == 1.0 ? GrayImage() : scaleGray(gray, sw, sh);
    const GrayImage& img = factor == 1.0 ? gray : small;
    const int stride = sw + 1;
    integral.assign(static_cast<size_t>(stride) * (sh + 1), 0);
    for (int y = 0; y < sh; ++y) {
      int32_t run = 0;
      const uint8_t* row = img.pix.data() + static_cast<size_t>(y) * sw;
      int32_t* above = integral.data() + static_cast<size_t>(y) * stride + 1;
      int32_t* here = above + stride;
      for (int x = 0; x < sw; ++x) {
        run += row[x];
        here[x] = above[x] + run;
      }
    }
    for (size_t f = 0; f < features_.size(); ++f) {
      const Rect& r = features_[f];
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) offsets[f * 16 + j * 4 + i] = (r.y + j * r.h) * stride + r.x + i * r.w;
      }
    }
    double step = std::max(1.0, params.shift * win);
    for (double fy = 0; fy + win <= sh; fy += step) {
      int y = static_cast<int>(fy);
      for (double fx = 0; fx + win <= sw; fx += step) {
        int x = static_cast<int>(fx);
        const int32_t* base = integral.data() + static_cast<size_t>(y) * stride + x;
        bool pass = true;
        for (const Stage& st : stages_) {
          float sum = 0;
          for (int k = st.first; k < st.first + st.count; ++k) {
            const Weak& wk = weaks_[static_cast<size_t>(k)];
            const int32_t* p = offsets.data() + static_cast<size_t>(wk.feature) * 16;
            auto block = [&](int a, int b, int c, int d) { return base[p[a]] - base[p[b]] - base[p[c]] + base[p[d]]; };
            int32_t centre = block(5, 6, 9, 10);
            int code = (block(0, 1, 4, 5) >= centre ? 128 : 0) | (block(1, 2, 5, 6) >= centre ? 64 : 0) |
                       (block(2, 3, 6, 7) >= centre ? 32 : 0) | (block(6, 7, 10, 11) >= centre ? 16 : 0) |
                       (block(10, 11, 14, 15) >= centre ? 8 : 0) | (block(9, 10, 13, 14) >= centre ? 4 : 0) |
                       (block(8, 9, 12, 13) >= centre ? 2 : 0) | (block(4, 5, 8, 9) >= centre ? 1 : 0);
            sum += wk.leaf[(wk.subset[code >> 5] & (1 << (code & 31))) ? 0 : 1];
          }
          if (sum < st.threshold) {
            pass = false;
            break;
          }
        }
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
      if (taken[j] || overlap_of(raw[i], raw[j]) <= overlap) continue;
      taken[j] = true;
      sum.row += raw[j].row;
      sum.col += raw[j].col;
      sum.size += raw[j].size;
      sum.quality += raw[j].quality;
      ++n;
    }
    if (n == 0) continue;
    out.push_back({sum.row / n, sum.col / n, sum.size / n, sum.quality});
  }
  return out;
}

}  // namespace photo
