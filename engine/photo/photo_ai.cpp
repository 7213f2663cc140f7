/*
 * Turns a decoded photo and its faces into a picture code, readings for each face that is large
 * enough and, where no face was found, a subject box. The models are loaded behind thePhotoAI and
 * shared until letPhotoAIGo closes them. Photos come in through LookCloser, lookWhileOpen or
 * facesAndCloserLook; each path turns the picture upright, codes it and passes it to readFaces,
 * which fills in landmarks, reads faces and then asks for fingerprints. Model work runs under a
 * usingAI hold, and slots, when given, limit how many photos are worked on at once.
 */
#include "photo/photo_ai.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "core/cleanup.h"
#include "core/format.h"
#include "core/thread.h"
#include "photo/read.h"
#include "photo/rest.h"
#include "photo/upright.h"
#include "photo/yunet.h"
#include "safego/safego.h"

namespace photo {

// Picks the mesh landmarks that go to the blend model, in the order its input takes them. The
// count must stay 146, the size of that input, and each index must stay below 478, the number of
// landmarks that readFace checks for.
const std::array<int, 146> kBlendLandmarks = {0, 1, 4, 5, 6, 7, 8, 10, 13, 14, 17, 21, 33, 37, 39, 40, 46, 52, 
    53, 54, 55, 58, 61, 63, 65, 66, 67, 70, 78, 80, 81, 82, 84, 87, 88, 91, 93, 95, 103, 105, 107, 109, 127, 132, 
    133, 136, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 168, 172, 173, 
    176, 178, 181, 185, 191, 195, 197, 234, 246, 249, 251, 263, 267, 269, 270, 276, 282, 283, 284, 285, 288, 291, 
    293, 295, 296, 297, 300, 308, 310, 311, 312, 314, 317, 318, 321, 323, 324, 332, 334, 336, 338, 356, 361, 362, 
    365, 373, 374, 375, 377, 378, 379, 380, 381, 382, 384, 385, 386, 387, 388, 389, 390, 397, 398, 400, 402, 405, 
    409, 415, 454, 466, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477};

namespace {

// Guards tableOverride, which replaces the built-in file table while it is set.
std::mutex tableMu;
std::optional<photoAIFiles> tableOverride;

// The three colour planes of a square picture, each value mapped by `f`.
template <class F>
std::vector<float> planesOf(const Image& p, F f) {
  // Pixels come as four interleaved bytes and leave as three planes, one after the other; the
  // fourth byte is dropped. In a 256 by 256 picture, channel 1 of the pixel at x = 2, y = 1 lands
  // at 65536 + 256 + 2 = 65794.
  const size_t plane = static_cast<size_t>(p.width) * p.height;
  std::vector<float> out(3 * plane);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* px = p.at(0, y);
    for (int x = 0; x < p.width; ++x, px += 4) {
      size_t at = static_cast<size_t>(y) * p.width + x;
      for (int k = 0; k < 3; ++k) out[k * plane + at] = f(k, px[k]);
    }
  }
  return out;
}

// One axis of the tent filter: for each output position, the first source position and weights.
struct tentSpan {
  int first = 0;
  std::vector<float> w;
};

std::vector<tentSpan> tentSpans(int src, int dst) {
  std::vector<tentSpan> spans(static_cast<size_t>(dst));
  const double scale = static_cast<double>(src) / dst;
  // When shrinking, the tent widens with the scale so that each source position counts; when
  // enlarging it stays one wide, which is linear interpolation. From 4 to 2 the scale is 2 and the
  // first centre is 0.5, so positions 0, 1 and 2 weigh 0.75, 0.75 and 0.25 before they are divided
  // by their sum of 1.75.
  const double support = std::max(scale, 1.0);
  for (int o = 0; o < dst; ++o) {
    const double centre = (o + 0.5) * scale - 0.5;
    int lo = std::max(0, static_cast<int>(std::ceil(centre - support)));
    int hi = std::min(src - 1, static_cast<int>(std::floor(centre + support)));
    tentSpan& s = spans[static_cast<size_t>(o)];
    double sum = 0;
    std::vector<double> w;
    for (int i = lo; i <= hi; ++i) {
      double v = std::max(0.0, 1 - std::fabs(i - centre) / support);
      w.push_back(v);
      sum += v;
    }
    if (sum <= 0) {
      // The centre sits beyond the last source position: take the nearest.
      lo = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
      w.assign(1, 1.0);
      sum = 1;
    }
    s.first = lo;
    // Dividing by the sum keeps the brightness at the borders, where part of the tent is cut off.
    for (double v : w) s.w.push_back(static_cast<float>(v / sum));
  }
  return spans;
}

const std::vector<float>& output(const ortOutputs& o, const std::string& name) {
  // A missing output reads as an empty vector, which callers catch by its length. The reference
  // otherwise points into `o`, so the outputs must outlive it.
  static const std::vector<float> none;
  auto it = o.find(name);
  return it == o.end() ? none : it->second;
}

std::array<point, 5> landmarksIn(const Face& f, int width, int height) {
  std::array<point, 5> p;
  // Points holds five x, y pairs as fractions of the picture, so callers make sure there are ten
  // values first.
  for (int k = 0; k < 5; ++k) p[k] = {f.Points[2 * k] * width, f.Points[2 * k + 1] * height};
  return p;
}

float logistic(double v) { return static_cast<float>(1 / (1 + std::exp(-v))); }

}  // namespace

// ---- the file table ----------------------------------------------------------------------

const photoAIFiles& photoAIModels() {
  // The rows are looked up by photoAIFile index, so their order must match that enumeration. Rows
  // from aiRuntime to aiGender are required; the subject and fingerprint models are optional.
  static const photoAIFiles real = {ortLibraryModel, yunetModel,  sfaceModel,   landmarksModel, blendshapesModel,
                                    pictureModel,    genderModel, subjectModel, glintModel};
  std::lock_guard l(tableMu);
  // The lock covers the choice alone. A caller that keeps the reference relies on the override not
  // being changed meanwhile.
  return tableOverride ? *tableOverride : real;
}

void setPhotoAIModelsForTest(std::optional<photoAIFiles> files) {
  std::lock_guard l(tableMu);
  tableOverride = std::move(files);
}

// ---- slots -------------------------------------------------------------------------------

aiSlots::slot aiSlots::take() {
  // Blocks until a slot is free. The returned slot gives it back when it goes away, on error paths
  // too, and so must not outlive this object.
  std::unique_lock l(mu_);
  cv_.wait(l, [&] { return free_ > 0; });
  --free_;
  return slot(giveBack{this});
}

void aiSlots::giveBack::operator()() const {
  std::lock_guard l(slots->mu_);
  ++slots->free_;
  slots->cv_.notify_one();
}

// ---- codes -------------------------------------------------------------------------------

std::vector<uint8_t> squeeze(const std::vector<float>& v) {
  // Scales by the largest magnitude, so the strongest value reaches 127 steps from the middle,
  // 128. {0.5, -1, 0.25} becomes 192, 1, 160. All zeros give 128 throughout, and the byte 0 is
  // never produced.
  double m = 0;
  for (float x : v) m = std::max(m, std::fabs(static_cast<double>(x)));
  std::vector<uint8_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // v × 127 / m is v / m × 127 without the rounding of the division first.
    double q = m == 0 ? 0 : std::round(static_cast<double>(v[i]) * 127 / m);
    out[i] = static_cast<uint8_t>(std::clamp(q + 128, 1.0, 255.0));
  }
  return out;
}

std::vector<float> Unsqueeze(const std::vector<uint8_t>& code) {
  std::vector<float> v(code.size());
  double sum = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    v[i] = (static_cast<float>(code[i]) - 128.0f) / 127.0f;
    sum += static_cast<double>(v[i]) * v[i];
  }
  // A code of nothing but 128 has no direction, and scaling it to length one would divide by zero.
  // For other codes the original magnitude is lost, so the result is good for comparing
  // directions.
  if (sum == 0) return std::vector<float>(code.size(), 0.0f);
  const float k = static_cast<float>(1 / std::sqrt(sum));
  for (float& x : v) x *= k;
  return v;
}

bool LookedNow(const Photo& photo) {
  if (!photo.Looked) return false;
  // Face codes have 512 values when the fingerprint model is present and 128 otherwise. Once that
  // model arrives, photos with the shorter codes count as not looked at, so they can be read
  // again; unread faces and empty codes do not matter here.
  const size_t expected = photoAIModels()[aiWho].present() ? 512 : 128;
  for (const Face& f : photo.Faces) {
    if (f.Read && !f.Person.empty() && f.Person.size() != expected) return false;
  }
  return true;
}

// ---- pictures ----------------------------------------------------------------------------

Image tentResize(const Image& src, int w, int h) {
  Image out = Image::Uninitialised(w, h);
  // Returns a freshly made picture here, because the uninitialised one is fit for use only after
  // the loops below have written each pixel.
  if (src.empty() || out.empty()) return Image(w, h);
  auto sx = tentSpans(src.width, w);
  auto sy = tentSpans(src.height, h);
  // Rows first into reals, then columns.
  std::vector<float> rows(static_cast<size_t>(src.height) * w * 4);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* row = src.at(0, y);
    float* dst = rows.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const tentSpan& s = sx[static_cast<size_t>(x)];
      float acc[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < s.w.size(); ++i) {
        const uint8_t* p = row + (s.first + static_cast<int>(i)) * 4;
        for (int k = 0; k < 4; ++k) acc[k] += s.w[i] * p[k];
      }
      for (int k = 0; k < 4; ++k) dst[x * 4 + k] = acc[k];
    }
  }
  for (int y = 0; y < h; ++y) {
    const tentSpan& s = sy[static_cast<size_t>(y)];
    uint8_t* dst = out.at(0, y);
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < s.w.size(); ++i) {
        const float* p = rows.data() + (static_cast<size_t>(s.first + static_cast<int>(i)) * w + x) * 4;
        for (int k = 0; k < 4; ++k) acc[k] += s.w[i] * p[k];
      }
      for (int k = 0; k < 4; ++k) dst[x * 4 + k] = static_cast<uint8_t>(std::clamp(std::lround(acc[k]), 0L, 255L));
    }
  }
  return out;
}

std::optional<Box> subjectBox(const std::vector<float>& map) {
  constexpr int side = 320;
  // A missing output arrives as an empty map and ends here as no subject.
  if (map.size() != static_cast<size_t>(side) * side) return std::nullopt;
  auto [lo, hi] = std::minmax_element(map.begin(), map.end());
  const double low = *lo, range = static_cast<double>(*hi) - *lo;
  // A flat map has no subject, and would divide by almost zero below. Written with the negation so
  // that a range that is not a number is refused too.
  if (!(range >= 0.000001)) return std::nullopt;
  int count = 0, r0 = side, r1 = -1, c0 = side, c1 = -1;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      if ((map[static_cast<size_t>(r) * side + c] - low) / range < 0.5) continue;
      ++count;
      r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
    }
  }
  // 1024 of the 102400 cells is one percent; anything smaller counts as no subject.
  if (count < 1024) return std::nullopt;
  // The last column and row belong to the box, hence the + 1. Columns 80 to 239 give a left edge
  // of 0.25 and a width of 0.5.
  return Box{c0 / 320.0, r0 / 320.0, (c1 - c0 + 1) / 320.0, (r1 - r0 + 1) / 320.0};
}

// Shared area divided by the area of both together. Two boxes of 0.2 by 0.2 set 0.1 apart sideways
// share 0.02 of 0.06, about 0.33. Boxes that merely touch give 0, which also avoids dividing zero
// by zero.
double faceOverlap(const Face& a, const Face& b) {
  double ow = std::min(a.X + a.W, b.X + b.W) - std::max(a.X, b.X);
  double oh = std::min(a.Y + a.H, b.Y + b.H) - std::max(a.Y, b.Y);
  if (ow <= 0 || oh <= 0) return 0;
  double both = ow * oh;
  return both / (a.W * a.H + b.W * b.H - both);
}

// ---- the loaded photo AI -----------------------------------------------------------------

void ortAI::close() {
  // Members may be null here, either because opening stopped half way or because close ran before.
  // Resetting them makes a second call harmless and lets later calls see that the AI is closed.
  for (auto* s : {&sface, &mesh, &blend, &sees, &gender, &finds}) {
    if (*s) {
      (*s)->close();
      s->reset();
    }
  }
  if (points) {
    points->close();
    points.reset();
  }
  if (who) {
    who->close();
    who.reset();
  }
}

core::Result<std::vector<uint8_t>> ortAI::picture(const Image& upright) {
  if (!sees) return core::fail("the photo AI is closed");
  Image small = tentResize(upright, 256, 256);
  // Maps 0 to -1 and 255 to 1. The tensor points into `planes` without copying, so the vector has
  // to live until the run is over.
  auto planes = planesOf(small, [](int, uint8_t v) { return static_cast<float>(v / 127.5 - 1); });
  auto out = sees->runAll({ortTensor(planes, {1, 3, 256, 256})}, {"pooler_output"});
  if (!out) return core::fail(out.error());
  return squeeze(output(*out, "pooler_output"));
}

core::Result<std::optional<Box>> ortAI::subject(const Image& upright) {
  // This model is optional, so its absence is an empty answer and not an error.
  if (!finds) return std::optional<Box>();
  Image small = tentResize(upright, 320, 320);
  static constexpr double mean[3] = {0.485, 0.456, 0.406}, deviation[3] = {0.229, 0.224, 0.225};
  // Normalises each channel with its own mean and deviation: a full 255 in channel 0 becomes (1 -
  // 0.485) / 0.229, about 2.25. Squashing the picture to a square does no harm to the box, since
  // it is returned as fractions of each side.
  auto planes =
      planesOf(small, [](int k, uint8_t v) { return static_cast<float>((v / 255.0 - mean[k]) / deviation[k]); });
  auto out = finds->runAll({ortTensor(planes, {1, 3, 320, 320})}, {"1959"});
  if (!out) return core::fail(out.error());
  return subjectBox(output(*out, "1959"));
}

// Adds landmarks to faces that lack them, without ever failing: if the finder is absent or reports
// an error, the faces come back as they were and those without points are not read later.
std::vector<Face> ortAI::withPoints(const Image& upright, const std::vector<Face>& faces) {
  if (!points) return faces;
  if (std::all_of(faces.begin(), faces.end(), [](const Face& f) { return f.Points.size() == 10; })) return faces;
  auto found = points->faces(upright);
  if (!found) return faces;
  std::vector<Face> out = faces;
  for (Face& f : out) {
    if (f.Points.size() == 10) continue;
    const Face* best = nullptr;
    // A found face must overlap by more than 0.3 to lend its points, and the greatest overlap
    // wins. The face keeps its own box.
    double bestShare = 0.3;
    for (const Face& g : *found) {
      double share = faceOverlap(f, g);
      if (share > bestShare) {
        best = &g;
        bestShare = share;
      }
    }
    if (best) f.Points = best->Points;
  }
  return out;
}

core::Result<Face> ortAI::readFace(const Image& upright, const Face& face) {
  if (!mesh || !blend || !sface || !gender) return core::fail("the photo AI is closed");
  if (face.Points.size() != 10) return core::fail("the face has no landmarks");
  const int W = upright.width, H = upright.height;
  const auto marks = landmarksIn(face, W, H);
  pixelBox box{static_cast<int>(face.X * W), static_cast<int>(face.Y * H), static_cast<int>((face.X + face.W) * W),
               static_cast<int>((face.Y + face.H) * H)};

  meshCrop crop = newMeshCrop(upright, box, marks);
  auto meshOut = mesh->runAll({ortTensor(crop.pixels, {1, kMeshCrop, kMeshCrop, 3})}, {"Identity", "Identity_1"});
  if (!meshOut) return core::fail(meshOut.error());
  const auto& presence = output(*meshOut, "Identity_1");
  // The mesh model also judges whether the crop shows a face. Below one half the face is marked
  // and returned as a success, so one false find does not fail the whole photo.
  if (presence.empty() || logistic(presence[0]) < 0.5f) {
    Face notFace = face;
    notFace.NotFace = true;
    return notFace;
  }
  const auto& m = output(*meshOut, "Identity");
  // Each landmark takes three values, so 1434 are needed before the indices below may be used.
  if (m.size() < 478 * 3) return core::fail(core::errorf("the face mesh gave {} values, not 478 landmarks", m.size()));

  std::vector<float> onPhoto(146 * 2);
  for (size_t i = 0; i < kBlendLandmarks.size(); ++i) {
    const size_t k = static_cast<size_t>(kBlendLandmarks[i]);
    const double u = m[3 * k], v = m[3 * k + 1];
    // Undoes the crop's rotation and scale, since the blend model is given positions on the photo.
    // With c = 2, d = 0 and ox = 100, a landmark at u = 10 lands at x = 120.
    onPhoto[2 * i] = static_cast<float>(crop.ox + crop.c * u - crop.d * v);
    onPhoto[2 * i + 1] = static_cast<float>(crop.oy + crop.d * u + crop.c * v);
  }
  auto blendOut = blend->runAll({ortTensor(onPhoto, {1, 146, 2})}, {"StatefulPartitionedCall:0"});
  if (!blendOut) return core::fail(blendOut.error());
  auto looks = expression(m, output(*blendOut, "StatefulPartitionedCall:0"));
  if (!looks) return core::fail(looks.error());

  auto aligned = sfaceInput(upright, marks);
  auto code = sface->runAll({ortTensor(aligned, {1, 3, kAligned, kAligned})}, {"fc1"});
  if (!code) return core::fail(code.error());
  const auto& fc1 = output(*code, "fc1");
  auto age = faceAge(fc1);
  if (!age) return core::fail(age.error());

  auto genderIn = genderInput(crop);
  auto kind = gender->runAll({ortTensor(genderIn, {1, 3, kGenderSide, kGenderSide})}, {"logits"});
  if (!kind) return core::fail(kind.error());
  const auto& logits = output(*kind, "logits");
  if (logits.size() < 2) return core::fail(core::errorf("the gender model gave {} values, not 2", logits.size()));

  Face read = face;
  read.Read = true;
  // fingerprints replaces this code afterwards when its own model is loaded.
  read.Person = squeeze(fc1);
  // The logistic of the difference equals the softmax share of the second value: logits of 0 and 2
  // give about 0.88.
  read.Man = logistic(static_cast<double>(logits[1]) - logits[0]);
  read.Child = age->child;
  read.Elder = age->elder;
  read.Smile = static_cast<float>(looks->smile);
  read.EyesClosed = static_cast<float>(looks->eyesClosed);
  read.Turn = static_cast<float>(looks->turn);
  read.Gaze = static_cast<float>(looks->gaze);
  return read;
}

core::Status ortAI::fingerprints(const Image& upright, std::vector<Face>& faces) {
  if (!who) return {};
  // Faces without a reading are skipped, so `which` remembers the face that each request belongs
  // to.
  std::vector<size_t> which;
  std::vector<std::shared_ptr<faceAsk>> asks;
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i];
    if (!f.Read || f.Points.size() != 10) continue;
    auto ask = std::make_shared<faceAsk>();
    ask->pixels = insightInput(upright, landmarksIn(f, upright.width, upright.height));
    asks.push_back(std::move(ask));
    which.push_back(i);
  }
  if (asks.empty()) return {};
  // Sent together so that the batcher can handle the faces of one photo in one go. All of them are
  // waited for before any error is returned, and no face is changed unless all succeeded.
  who->send(asks);
  for (auto& a : asks) a->wait();
  for (auto& a : asks) {
    if (a->err) return core::fail(*a->err);
  }
  for (size_t j = 0; j < asks.size(); ++j) faces[which[j]].Person = squeeze(asks[j]->who);
  return {};
}

core::Result<std::unique_ptr<photoAI>> newPhotoAI() {
  auto rt = runtimeForAI();
  if (!rt) return core::fail(rt.error());
  const photoAIFiles& files = photoAIModels();
  // Checked before any model is opened, so a missing file gives a plain message instead of a load
  // error.
  for (int i = aiRuntime; i <= aiGender; ++i) {
    if (!files[i].present()) return core::fail(core::errorf("the photo AI's {} isn't here yet", files[i].file));
  }
  auto ai = std::make_unique<ortAI>();
  // Moves the session into its member only after the load and its output check succeeded, so a
  // failed one stays null.
  auto open = [&](std::unique_ptr<ortSession>& into, photoAIFile row,
                  std::vector<std::string> outputs) -> core::Status {
    auto s = loadSized(**rt, files[row], outputs);
    if (!s) return core::fail(s.error());
    into = std::move(*s);
    return {};
  };
  // Runs at once; gathering the steps in one lambda gives them a single failure path, which closes
  // whatever was opened so far.
  auto opened = [&]() -> core::Status {
    if (auto st = open(ai->sface, aiSface, {"fc1"}); !st) return st;
    if (auto st = open(ai->mesh, aiMesh, {"Identity", "Identity_1"}); !st) return st;
    if (auto st = open(ai->blend, aiBlend, {"StatefulPartitionedCall:0"}); !st) return st;
    if (auto st = open(ai->sees, aiSees, {"pooler_output"}); !st) return st;
    if (auto st = open(ai->gender, aiGender, {"logits"}); !st) return st;
    if (files[aiSubject].present()) {
      if (auto st = open(ai->finds, aiSubject, {"1959"}); !st) return st;
    }
    if (files[aiWho].present()) {
      auto b = newFaceBatcher(**rt, files[aiWho]);
      if (!b) return core::fail(b.error());
      ai->who = std::move(*b);
    }
    auto finder = yunetOf(**rt, false);
    if (!finder) return core::fail(finder.error());
    ai->points = std::move(*finder);
    return {};
  }();
  if (!opened) {
    ai->close();
    return core::fail(opened.error());
  }
  return std::unique_ptr<photoAI>(std::move(ai));
}

namespace {
std::mutex aiMu;
std::shared_ptr<photoAI> loaded;
}  // namespace

core::Result<std::shared_ptr<photoAI>> thePhotoAI() {
  static std::once_flag resting;
  // Registered once for the life of the process, and before the first load, so that models are
  // never loaded without a way to let them go.
  std::call_once(resting, [] { onRest(restingPart::photoAI, letPhotoAIGo); });
  // Held through the whole load, so threads that ask at the same time wait for one set of models
  // instead of loading their own. A failure is not remembered, and the next call tries again.
  std::lock_guard l(aiMu);
  if (loaded) return loaded;
  auto made = newPhotoAI();
  if (!made) return core::fail(made.error());
  loaded = std::move(*made);
  return loaded;
}

void letPhotoAIGo() {
  std::lock_guard l(aiMu);
  if (!loaded) return;
  // Closed explicitly, because others may still share the pointer and dropping it here would not
  // free the sessions.
  loaded->close();
  loaded.reset();
}

// ---- for the rest of the system ----------------------------------------------------------

photoAINeeds PhotoAINeeds() {
  photoAINeeds n;
  const photoAIFiles& files = photoAIModels();
  // Counts the required rows alone. `total` includes files already present, while `toFetch` leaves
  // them out.
  for (int i = aiRuntime; i <= aiGender; ++i) {
    n.total += files[i].size;
    if (!files[i].present()) n.toFetch += files[i].size;
  }
  return n;
}

core::Status FetchPhotoAI(std::stop_token stop, const std::function<void(int64_t, int64_t)>& progress) {
  const int64_t total = PhotoAINeeds().total;
  int64_t done = 0;
  // A copy, so that a replaced table cannot change the rows while a long fetch is running.
  const photoAIFiles files = photoAIModels();
  for (int i = aiRuntime; i <= aiGender; ++i) {
    auto st = files[i].fetch(stop, [&](int64_t n) {
      // The amount is taken as an addition to what was reported before, and summed over all files.
      // The first failure ends the loop.
      done += n;
      if (progress) progress(done, total);
    });
    if (!st) return st;
  }
  return {};
}

// At least two, else half the processors: 1 and 4 give 2, 16 gives 8.
int photoAIWorkersFor(int processors) { return std::max(2, processors / 2); }

int PhotoAIWorkers() { return photoAIWorkersFor(processorCount()); }

core::Status PhotoAIWorks() {
  // Held while loading, so that a rest cannot release the models half way. On success they stay
  // loaded for the next caller.
  aiHold hold = usingAI();
  auto ai = thePhotoAI();
  if (!ai) return core::fail(ai.error());
  return {};
}

bool seesEnough(const Image& decoded, const Header& header) {
  // A small photo can never reach the wanted edge, so a decode at its full size is enough.
  return std::max(decoded.width, decoded.height) >= kColourEdge ||
         (decoded.width == header.width && decoded.height == header.height);
}

core::Result<Photo> readFaces(photoAI& ai, const Image& upright, const std::vector<uint8_t>& code, const Photo& photo) {
  // Landmarks come first because readFace refuses a face without them, and fingerprints come after
  // the loop because they take only faces marked as read.
  std::vector<Face> faces = ai.withPoints(upright, photo.Faces);
  for (Face& f : faces) {
    if (upright.width * f.W >= kSmallestReadFace && f.Points.size() == 10) {
      auto read = ai.readFace(upright, f);
      if (!read) return core::fail(read.error());
      f = std::move(*read);
    }
  }
  if (auto st = ai.fingerprints(upright, faces); !st) return core::fail(st.error());
  Photo out = photo;
  out.Faces = std::move(faces);
  out.Picture = code;
  out.Looked = true;
  // Clears a subject from an earlier look; a new one is sought only when the photo has no faces.
  out.Subject.reset();
  if (photo.Faces.empty()) {
    auto box = ai.subject(upright);
    if (!box) return core::fail(box.error());
    out.Subject = *box;
  }
  return out;
}

std::pair<Photo, std::optional<core::Error>> lookCloserAt(const Image& decoded, const Photo& photo) {
  // Taken before the models are fetched and kept to the end. On any error the photo is returned
  // unchanged beside it, with no half-filled fields.
  aiHold hold = usingAI();
  auto ai = thePhotoAI();
  if (!ai) return {photo, ai.error()};
  Image upright = uprightColour(decoded, static_cast<int>(photo.TurnClockwise), kColourEdge);
  auto code = (*ai)->picture(upright);
  if (!code) return {photo, code.error()};
  auto read = readFaces(**ai, upright, *code, photo);
  if (!read) return {photo, read.error()};
  return {std::move(*read), std::nullopt};
}

core::Result<Image> openLook(const Photo& photo) {
  auto opened = openPhotoFile(photo.Path);
  if (!opened) return core::fail(opened.error());
  std::FILE* f = *opened;
  core::Cleanup close{[f] { std::fclose(f); }};
  auto header = ReadHeader(f);
  if (!header) return core::fail(core::wrapf(header.error(), "{} is not a readable image", photo.Path));
  // A reduced decode is tried first to save time and memory; decoding the whole file is the
  // fallback. The cleanup closes the file on each way out.
  if (auto shrunk = decodeShrunk(f, *header, kColourEdge)) return std::move(*shrunk);
  return decodeWhole(f);
}

// Loads the models before touching the file, so a missing AI costs no decoding. The hold is
// dropped while the photo is decoded, and lookCloserAt takes its own and fetches the models again
// if they were let go.
std::pair<Photo, std::optional<core::Error>> LookCloser(const Photo& photo) {
  {
    // Asked under the in-use mark too, so that a rest can never fall between loading the models
    // and releasing the runtime they belong to.
    aiHold hold = usingAI();
    auto ai = thePhotoAI();
    if (!ai) return {photo, ai.error()};
  }
  auto look = openLook(photo);
  if (!look) return {photo, look.error()};
  return lookCloserAt(*look, photo);
}

Photo lookWhileOpen(const Header& header, const Image& decoded, aiSlots* slots, Photo photo) {
  // Without `slots` there is no limit. The slot is kept until the return, so it covers a second
  // decode from disk too.
  aiSlots::slot slot = slots ? slots->take() : aiSlots::slot();
  auto [looked, err] = seesEnough(decoded, header) ? lookCloserAt(decoded, photo) : LookCloser(photo);
  // The error is dropped on purpose: the photo comes back as it was given.
  if (err) return photo;
  return looked;
}

Photo facesAndCloserLook(const Image& decoded, int turn, aiSlots* slots, Photo photo) {
  aiHold hold = usingAI();
  aiSlots::slot slot = slots ? slots->take() : aiSlots::slot();

  Image upright = uprightColour(decoded, turn, kColourEdge);
  // Missing models do not end the work: the faces are still sought and returned without the closer
  // look.
  auto ai = thePhotoAI();
  std::optional<core::Result<std::vector<uint8_t>>> code;
  core::Thread coding;
  if (ai) {
    // The picture code is computed beside the face search. An exception leaving a thread would end
    // the process, so it is turned into an error here.
    coding = core::Thread([&] {
      try {
        code = (*ai)->picture(upright);
      } catch (const std::exception& e) {
        code = core::fail(core::errorf("the photo AI stopped on a photo: {}", e.what()));
      } catch (...) {
        code = core::fail("the photo AI stopped on a photo: unknown failure");
      }
    });
  }
  {
    // The coding thread reads `upright` and writes `code`: whatever happens here, it is joined
    // before either goes, and a failure to find faces costs this photo its faces, not the process.
    core::Cleanup join{[&coding] {
      if (coding.joinable()) coding.join();
    }};
    std::vector<Face> faces;
    // Set as the last step, so a search that stops part way leaves it false and its unfinished
    // list is not used.
    bool found = false;
    // Logged with the place it failed; the photo goes on without faces.
    safego::Run("finding faces on " + core::quote(photo.Path), [&] {
      // An answer with an empty list counts as an answer; the search on the grey picture runs only
      // when this one gives no result.
      if (auto fast = facesInUpright(upright)) {
        faces = std::move(*fast);
      } else {
        GrayImage gray = uprightGray(decoded, turn);
        faces = facesIn(&gray);
      }
      faces = withoutBodyFinds(faces);
      found = true;
    });
    photo.Faces = found ? std::move(faces) : std::vector<Face>{};
  }
  // The thread has been joined by now, so `code` can be read without a lock. Here and below a
  // failure still returns the photo with its faces.
  if (!ai || !code || !*code) return photo;
  auto read = readFaces(**ai, upright, **code, photo);
  if (!read) return photo;
  return std::move(*read);
}

}  // namespace photo
