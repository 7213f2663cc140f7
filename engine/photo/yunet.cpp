/*
 * Finds faces by running an ONNX model over an upright picture. A finder is made only from a
 * session whose input shape and output names fit; each search then scales and pads the picture
 * into colour planes, runs the model, decodes three grids of answers, drops overlapping finds and
 * converts the rest to faces. Finds are measured in pixels of the model's input until that last
 * step, which turns them into shares of the picture. The yunetPicture carries the sizes this needs
 * from the first step to the last.
 */
#include "photo/yunet.h"

#include <algorithm>
#include <cmath>

#include "photo/models.h"
#include "photo/upright.h"

namespace photo {

const std::array<std::string, 12> kYunetOutputs = {"cls_8",  "cls_16",  "cls_32",  "obj_8",
                                                   "obj_16", "obj_32",  "bbox_8",  "bbox_16",
                                                   "bbox_32", "kps_8",  "kps_16",  "kps_32"};

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::string shapeText(const std::vector<int64_t>& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i) s += ' ';
    s += std::to_string(shape[i]);
  }
  return s + "]";
}

// A missing output reads as an empty list, so the size checks in decodeYunet deal with it. The
// empty list is static because a reference to it is returned.
const std::vector<float>& outputOr(const ortOutputs& outputs, const std::string& name) {
  static const std::vector<float> none;
  auto it = outputs.find(name);
  return it == outputs.end() ? none : it->second;
}

}  // namespace

core::Result<std::unique_ptr<yunetFinder>> newYunetFinder(std::unique_ptr<ortSession> session, std::string what,
                                                          int longest) {
  // The session belongs to this function until the finder takes it over, so each refusal closes it
  // first.
  auto refuse = [&](core::Error e) -> core::Result<std::unique_ptr<yunetFinder>> {
    if (session) session->close();
    return core::fail(std::move(e));
  };
  if (!session) return core::fail("the face model is not open");
  const auto& shape = session->input().shape;
  // A batch size of 1 passes, and so does one of 0 or less; a larger fixed batch is refused.
  if (shape.size() != 4 || shape[0] > 1 || shape[1] != 3) {
    return refuse(core::errorf("the face model takes {}, not one colour picture", shapeText(shape)));
  }
  for (const auto& want : kYunetOutputs) {
    bool has = std::any_of(session->outputs().begin(), session->outputs().end(),
                           [&](const ortPort& p) { return p.name == want; });
    if (!has) return refuse(core::errorf("the face model has no output {}", want));
  }
  // Both stay 0 unless the model fixes both sides; yunetInput then picks the size from the
  // picture.
  int width = 0, height = 0;
  if (shape[2] > 0 && shape[3] > 0) {
    height = static_cast<int>(shape[2]);
    width = static_cast<int>(shape[3]);
  }
  return std::make_unique<yunetFinder>(std::move(session), std::move(what), width, height, longest);
}

void yunetFinder::close() {
  if (session_) session_->close();
}

core::Result<std::vector<Face>> yunetFinder::faces(const Image& upright) {
  if (!session_) return core::fail("the face model is closed");
  // An empty picture has no faces and is no error. Leaving here also keeps its zero sides out of
  // the divisions in yunetInput.
  if (upright.empty()) return std::vector<Face>{};
  yunetPicture p = yunetInput(upright, width_, height_, longest_);
  std::vector<std::string> names(kYunetOutputs.begin(), kYunetOutputs.end());
  auto out = session_->runAll({ortTensor(p.planes.data(), p.planes.size(), {1, 3, p.inHeight, p.inWidth})}, names);
  if (!out) return core::fail(out.error());
  auto finds = decodeYunet(*out, p.inWidth, p.inHeight, kYunetSmallestScore);
  if (!finds) return core::fail(finds.error());
  return p.faces(bestFinds(std::move(*finds), kYunetLargestOverlap));
}

// 640 stays 640 and 641 becomes 672. Multiples of 32 divide evenly by the grid steps 8, 16 and 32,
// so the grids cover the whole input.
int roundUpTo32(int v) { return (v + 31) / 32 * 32; }

yunetPicture yunetInput(const Image& picture, int width, int height, int longest) {
  yunetPicture p;
  const int w = picture.width, h = picture.height;
  // The model leaves the size open and the picture is too long: shrink it, then pad. With longest
  // = 1000, a picture of 4000 × 3000 is used at 1000 × 750 inside an input of 1024 × 768.
  if ((width <= 0 || height <= 0) && longest > 0 && std::max(w, h) > longest) {
    const double factor = static_cast<double>(longest) / std::max(w, h);
    p.usedWidth = std::clamp(static_cast<int>(w * factor + 0.5), 1, longest);
    p.usedHeight = std::clamp(static_cast<int>(h * factor + 0.5), 1, longest);
    p.inWidth = roundUpTo32(p.usedWidth);
    p.inHeight = roundUpTo32(p.usedHeight);
  } else if (width > 0 && height > 0) {
    // For a model of fixed size the smaller factor keeps the proportions, and it may enlarge: 320
    // × 240 for a 640 × 640 model is used at 640 × 480, with 160 rows of padding below.
    double factor = std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
    p.usedWidth = std::clamp(static_cast<int>(w * factor + 0.5), 1, width);
    p.usedHeight = std::clamp(static_cast<int>(h * factor + 0.5), 1, height);
    p.inWidth = width;
    p.inHeight = height;
  } else {
    // No scaling here, just padding up to the next multiple of 32.
    p.inWidth = roundUpTo32(w);
    p.inHeight = roundUpTo32(h);
    p.usedWidth = w;
    p.usedHeight = h;
  }
  if (p.usedWidth != w || p.usedHeight != h) {
    p.planes = bgrPlanes(scaleRGBA(picture, p.usedWidth, p.usedHeight), p.inWidth, p.inHeight);
  } else {
    p.planes = bgrPlanes(picture, p.inWidth, p.inHeight);
  }
  return p;
}

// Lays the picture out as three planes one after another, blue, green, red, with the picture at
// the top left of each. Values stay in the range 0 to 255. A picture larger than W × H is cut off
// at the right and bottom.
modelPlanes bgrPlanes(const Image& picture, int W, int H) {
  const size_t plane = static_cast<size_t>(std::max(W, 0)) * std::max(H, 0);
  modelPlanes out(3 * plane);
  const int w = std::clamp(picture.width, 0, std::max(W, 0)), h = std::clamp(picture.height, 0, std::max(H, 0));
  for (int k = 0; k < 3; ++k) {
    float* at = out.data() + k * plane;
    // Only the padding is cleared; the picture's part is written below.
    if (w < W) {
      for (int y = 0; y < h; ++y) std::fill(at + static_cast<size_t>(y) * W + w, at + static_cast<size_t>(y + 1) * W, 0.0f);
    }
    // The loop above clears the strip to the right of the picture; this clears the rows beneath
    // it.
    std::fill(at + static_cast<size_t>(h) * W, at + plane, 0.0f);
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* px = picture.at(0, y);
    float* b = out.data() + static_cast<size_t>(y) * W;
    float* g = b + plane;
    float* r = g + plane;
    for (int x = 0; x < w; ++x, px += 4) {
      r[x] = px[0];
      g[x] = px[1];
      b[x] = px[2];
    }
  }
  return out;
}

core::Result<std::vector<yunetFind>> decodeYunet(const ortOutputs& outputs, int W, int H, double smallest) {
  std::vector<yunetFind> finds;
  for (int s : {8, 16, 32}) {
    // Each grid has one cell per s × s pixels: an input of 640 × 640 has 80 × 80 = 6400 cells at s
    // = 8, so cls and obj need 6400 values and bbox 25600.
    const int columns = W / s, rows = H / s;
    const size_t n = static_cast<size_t>(columns) * rows;
    const auto& cls = outputOr(outputs, "cls_" + std::to_string(s));
    const auto& obj = outputOr(outputs, "obj_" + std::to_string(s));
    const auto& bbox = outputOr(outputs, "bbox_" + std::to_string(s));
    const auto& kps = outputOr(outputs, "kps_" + std::to_string(s));
    if (cls.size() < n || obj.size() < n || bbox.size() < 4 * n) {
      return core::fail(core::errorf("the face model's answer for the {} pixel grid is the wrong size", s));
    }
    // Face points are optional: with too few values the finds are still made, without points.
    const bool facePoints = kps.size() >= 10 * n;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const size_t i = static_cast<size_t>(r) * columns + c;
        // The geometric mean of the two answers: 0.9 and 0.4 give 0.6. Clamping first keeps the
        // root away from negative numbers.
        double score = std::sqrt(clamp01(cls[i]) * clamp01(obj[i]));
        if (score < smallest) continue;
        yunetFind f;
        f.score = score;
        // The centre is given in cells relative to this cell, the size as a logarithm in cells. At
        // s = 16 and c = 3, an offset of 0.5 puts cx at 56, and a raw width of 0 means 16 pixels,
        // so the box starts at x = 48.
        double cx = (bbox[4 * i] + c) * s, cy = (bbox[4 * i + 1] + r) * s;
        f.w = std::exp(static_cast<double>(bbox[4 * i + 2])) * s;
        f.h = std::exp(static_cast<double>(bbox[4 * i + 3])) * s;
        f.x = cx - f.w / 2;
        f.y = cy - f.h / 2;
        if (facePoints) {
          for (int k = 0; k < 5; ++k) {
            f.points[2 * k] = (kps[10 * i + 2 * k] + c) * s;
            f.points[2 * k + 1] = (kps[10 * i + 2 * k + 1] + r) * s;
          }
          f.hasPoints = true;
        }
        finds.push_back(f);
      }
    }
  }
  return finds;
}

// The overlap divided by the area the two boxes cover together. Two 10 × 10 boxes shifted by 5
// share 50 of 150, a third; boxes that merely touch share 0.
double sharedShare(const yunetFind& a, const yunetFind& b) {
  double ow = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  double oh = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  if (ow <= 0 || oh <= 0) return 0;
  double both = ow * oh;
  return both / (a.w * a.h + b.w * b.h - both);
}

std::vector<yunetFind> bestFinds(std::vector<yunetFind> finds, double largest) {
  // The strongest must come first, because a find is tested just against those already kept. Equal
  // scores stay in the order of decoding, finer grids first.
  std::stable_sort(finds.begin(), finds.end(),
                   [](const yunetFind& a, const yunetFind& b) { return a.score > b.score; });
  std::vector<yunetFind> kept;
  for (const auto& f : finds) {
    bool covered = std::any_of(kept.begin(), kept.end(), [&](const yunetFind& k) { return sharedShare(f, k) > largest; });
    if (!covered) kept.push_back(f);
  }
  return kept;
}

std::vector<Face> yunetPicture::faces(const std::vector<yunetFind>& finds) const {
  std::vector<Face> out;
  const double uw = usedWidth, uh = usedHeight;
  for (const auto& f : finds) {
    // Divides by the used size, not the padded input size, so that 1 is the picture's own edge. A
    // box lying wholly in the padding is clamped to zero width or height and dropped below.
    double left = clamp01(f.x / uw), right = clamp01((f.x + f.w) / uw);
    double top = clamp01(f.y / uh), bottom = clamp01((f.y + f.h) / uh);
    if (!(right > left && bottom > top)) continue;
    Face face;
    face.X = left;
    face.Y = top;
    face.W = right - left;
    face.H = bottom - top;
    // Points beyond the picture are moved to its border; without points the list is left as a new
    // Face has it.
    if (f.hasPoints) {
      face.Points.resize(10);
      for (int k = 0; k < 5; ++k) {
        face.Points[2 * k] = clamp01(f.points[2 * k] / uw);
        face.Points[2 * k + 1] = clamp01(f.points[2 * k + 1] / uh);
      }
    }
    out.push_back(std::move(face));
  }
  return out;
}

core::Result<std::unique_ptr<yunetFinder>> yunetOf(const onnxRuntime& rt, bool accelerated, int longest) {
  auto opened = yunetSession(rt, accelerated);
  if (!opened) return core::fail(opened.error());
  return newYunetFinder(std::move(opened->session), std::move(opened->description), longest);
}

core::Result<std::unique_ptr<fastFinder>> yunetFastFinder() {
  // Checked before the runtime is asked for, so that a missing library or model gives this
  // particular error.
  if (!ortLibraryModel.present() || !yunetModel.present()) return core::fail(ErrFaceFinderNotHereYet);
  auto rt = runtimeForAI();
  if (!rt) return core::fail(rt.error());
  auto finder = yunetOf(**rt, false, kYunetFindingSide);
  if (!finder) return core::fail(finder.error());
  return std::unique_ptr<fastFinder>(std::move(*finder));
}

}  // namespace photo
