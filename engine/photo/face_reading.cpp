/*
 * Prepares the pictures the face models are given, turns their answers into readings, and runs the
 * large face-code model on one background task. The aligned face and the face crop are built
 * backwards: each output pixel is mapped to a photo point, which sampleRGB reads. genderInput
 * works from a finished crop, not from the photo. Lists queued by send wait for start or close;
 * the task then cuts them into passes, and run stores each answer before waking its asker. The
 * session is closed last, after the task has been joined.
 */
#include "photo/face_reading.h"

#include <algorithm>
#include <cmath>

#include "core/thread.h"
#include "photo/models.h"

namespace photo {

const std::array<point, 5> kAlignTemplate = {{{38.2946, 51.6963},
                                              {73.5318, 51.5014},
                                              {56.0252, 71.7366},
                                              {41.5493, 92.3655},
                                              {70.7299, 92.2041}}};

// Weighs the four pixels around (x, y) by closeness and does not rescale when some are left out.
// At x = −0.5 on a whole row, column −1 is skipped and column 0 counts half.
rgb sampleRGB(const Image& picture, double x, double y) {
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const float fx = static_cast<float>(x - fx0), fy = static_cast<float>(y - fy0);
  rgb out;
  // The range is tested on doubles before the casts below, since casting NaN or a value too large
  // for int is undefined. The negated form also sends NaN to the black answer, because these
  // comparisons are false for it.
  if (!(fx0 > -2 && fy0 > -2 && fx0 < picture.width + 1.0 && fy0 < picture.height + 1.0)) return out;
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const struct {
    int dx, dy;
    float w;
  } taps[4] = {{0, 0, (1 - fx) * (1 - fy)}, {1, 0, fx * (1 - fy)}, {0, 1, (1 - fx) * fy}, {1, 1, fx * fy}};
  for (const auto& t : taps) {
    int xi = x0 + t.dx, yi = y0 + t.dy;
    if (xi < 0 || yi < 0 || xi >= picture.width || yi >= picture.height) continue;
    const uint8_t* p = picture.at(xi, yi);
    out.r += t.w * p[0];
    out.g += t.w * p[1];
    out.b += t.w * p[2];
  }
  return out;
}

// Least squares in closed form: with both sets centred on their means, A and B over the sources'
// spread S give c and d, and the shift carries the source mean onto the target mean. Doubling the
// sources makes S four times and A and B twice as large, so c and d halve.
turnScale fitTurnScale(const std::array<point, 5>& s, const std::array<point, 5>& t) {
  double msx = 0, msy = 0, mtx = 0, mty = 0;
  for (int i = 0; i < 5; ++i) {
    msx += s[i].x, msy += s[i].y, mtx += t[i].x, mty += t[i].y;
  }
  msx /= 5, msy /= 5, mtx /= 5, mty /= 5;
  double S = 0, A = 0, B = 0;
  for (int i = 0; i < 5; ++i) {
    double x = s[i].x - msx, y = s[i].y - msy, X = t[i].x - mtx, Y = t[i].y - mty;
    S += x * x + y * y;
    A += X * x + Y * y;
    B += Y * x - X * y;
  }
  // Five equal points have no spread to divide by, so the default that changes nothing is
  // returned.
  if (S == 0) return {};
  turnScale m;
  m.c = A / S;
  m.d = B / S;
  m.tx = mtx - (m.c * msx - m.d * msy);
  m.ty = mty - (m.d * msx + m.c * msy);
  return m;
}

std::vector<float> sfaceInput(const Image& picture, const std::array<point, 5>& landmarks) {
  const turnScale m = fitTurnScale(landmarks, kAlignTemplate);
  // g is the square of the scale. The loops need the way back from aligned face to photo, which is
  // the transposed turn divided by g.
  const double g = m.c * m.c + m.d * m.d;
  const size_t plane = kAligned * kAligned;
  std::vector<float> out(3 * plane);
  for (int r = 0; r < kAligned; ++r) {
    for (int k = 0; k < kAligned; ++k) {
      double x = (m.c * (k - m.tx) + m.d * (r - m.ty)) / g;
      double y = (m.c * (r - m.ty) - m.d * (k - m.tx)) / g;
      rgb v = sampleRGB(picture, x, y);
      size_t at = static_cast<size_t>(r) * kAligned + k;
      out[at] = static_cast<float>(v.r);
      out[plane + at] = static_cast<float>(v.g);
      out[2 * plane + at] = static_cast<float>(v.b);
    }
  }
  return out;
}

std::vector<float> insightInput(const Image& picture, const std::array<point, 5>& landmarks) {
  std::vector<float> v = sfaceInput(picture, landmarks);
  // Maps 0 to −1 and 255 to 1, so places beyond the photo's edge become −1.
  for (float& x : v) x = (x - 127.5f) / 127.5f;
  return v;
}

meshCrop newMeshCrop(const Image& picture, const pixelBox& box, const std::array<point, 5>& p) {
  meshCrop crop;
  const double theta = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
  // s is photo pixels per crop pixel: one and a half times the box's longer side over 256. A 100 ×
  // 120 box gives 180 / 256 = 0.703.
  const double s = std::max(box.right - box.left, box.bottom - box.top) * 1.5 / kMeshCrop;
  crop.c = std::cos(theta) * s;
  crop.d = std::sin(theta) * s;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // Solved so that crop point (128, 128) falls on the box's centre; 128 is half of kMeshCrop and
  // must change with it.
  crop.ox = cx - (128 * crop.c - 128 * crop.d);
  crop.oy = cy - (128 * crop.d + 128 * crop.c);
  crop.pixels.resize(static_cast<size_t>(kMeshCrop) * kMeshCrop * 3);
  for (int i = 0; i < kMeshCrop; ++i) {
    for (int j = 0; j < kMeshCrop; ++j) {
      rgb v = sampleRGB(picture, crop.ox + j * crop.c - i * crop.d, crop.oy + j * crop.d + i * crop.c);
      float* q = crop.pixels.data() + (static_cast<size_t>(i) * kMeshCrop + j) * 3;
      q[0] = static_cast<float>(v.r / 255);
      q[1] = static_cast<float>(v.g / 255);
      q[2] = static_cast<float>(v.b / 255);
    }
  }
  return crop;
}

double meshValue(const meshCrop& crop, int channel, double x, double y) {
  // Stopping at kMeshCrop − 2 keeps x0 + 1 inside the crop. At x = 300, x0 is 254 and the fraction
  // is clamped to 1, so column 255 is read: the edge is repeated, not faded as in sampleRGB.
  const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, kMeshCrop - 2);
  const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, kMeshCrop - 2);
  const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
  auto v = [&](int xi, int yi) {
    return static_cast<double>(crop.pixels[(static_cast<size_t>(yi) * kMeshCrop + xi) * 3 + channel]);
  };
  return (v(x0, y0) * (1 - fx) + v(x0 + 1, y0) * fx) * (1 - fy) + (v(x0, y0 + 1) * (1 - fx) + v(x0 + 1, y0 + 1) * fx) * fy;
}

std::vector<float> genderInput(const meshCrop& crop) {
  const size_t plane = kGenderSide * kGenderSide;
  std::vector<float> out(3 * plane);
  const double step = static_cast<double>(kMeshCrop) / kGenderSide;
  for (int i = 0; i < kGenderSide; ++i) {
    for (int j = 0; j < kGenderSide; ++j) {
      for (int k = 0; k < 3; ++k) {
        // The halves line up pixel centres. With step 256 / 224 = 1.143, column 0 reads x = 0.071
        // and column 223 reads 254.929, equally far from both ends.
        double v = meshValue(crop, k, (j + 0.5) * step - 0.5, (i + 0.5) * step - 0.5);
        out[k * plane + static_cast<size_t>(i) * kGenderSide + j] = static_cast<float>(2 * v - 1);
      }
    }
  }
  return out;
}

core::Result<expressionReading> expression(const std::vector<float>& m, const std::vector<float>& e) {
  // 789 and 45 are the highest indices read below, so these two checks cover every access.
  if (m.size() < 790) return core::fail(core::errorf("the face mesh gave {} values, not at least 790", m.size()));
  if (e.size() < 46) return core::fail(core::errorf("the expression model gave {} scores, not at least 46", e.size()));
  expressionReading r;
  r.smile = (static_cast<double>(e[44]) + e[45]) / 2;
  // The smaller score decides, so one shut eye is not enough.
  r.eyesClosed = std::min(e[9], e[10]);
  r.gaze = std::max({0.0f, e[13], e[14], e[15], e[16]});
  double across = std::fabs(static_cast<double>(m[789]) - m[99]);
  // The offset of m[3] from the midpoint is taken as a share of the width, so face size cancels
  // out. With 160 between 100 and 180 it is 20 / 80 = 0.25.
  r.turn = across == 0 ? 0 : std::fabs(m[3] - (static_cast<double>(m[99]) + m[789]) / 2) / across;
  return r;
}

double faceLine::chance(const std::vector<float>& values) const {
  double sum = bias;
  // Stops at the shorter of the two: missing values count as 0 and extra ones are ignored.
  for (size_t i = 0; i < weights.size() && i < values.size(); ++i) sum += static_cast<double>(weights[i]) * values[i];
  return 1 / (1 + std::exp(-sum));
}

namespace {

// Only the first and last four weights of each trained line are known here; the 120 between them
// stay 0 until the trained values are supplied.
faceLine makeLine(float bias, std::array<float, 4> first, std::array<float, 4> last) {
  faceLine l;
  l.bias = bias;
  for (size_t i = 0; i < 4; ++i) {
    l.weights[i] = first[i];
    l.weights[124 + i] = last[i];
  }
  return l;
}

}  // namespace

const faceLine& childLine() {
  static const faceLine l =
      makeLine(-3.603674f, {1.541426f, -0.226432f, 0.577028f, -1.048462f}, {-1.035693f, -1.013182f, -0.296064f, -1.027418f});
  return l;
}

const faceLine& elderLine() {
  static const faceLine l =
      makeLine(-0.240587f, {-0.186333f, -1.724997f, -1.02203f, -0.590378f}, {0.93188f, 1.212076f, -0.088794f, -3.491303f});
  return l;
}

core::Result<ageChances> faceAge(const std::vector<float>& code) {
  if (code.size() < 128) return core::fail(core::errorf("the face code has {} values, not 128", code.size()));
  double sum = 0;
  for (size_t i = 0; i < 128; ++i) sum += static_cast<double>(code[i]) * code[i];
  std::vector<float> unit(128, 0.0f);
  // Scaling to length 1 makes codes that differ only by a positive factor read alike. An all-zero
  // code has no length to divide by and stays zero, which leaves the biases alone to decide.
  if (sum != 0) {
    double scale = 1 / std::sqrt(sum);
    for (size_t i = 0; i < 128; ++i) unit[i] = static_cast<float>(code[i] * scale);
  }
  return ageChances{static_cast<float>(childLine().chance(unit)), static_cast<float>(elderLine().chance(unit))};
}

// ---- the batcher --------------------------------------------------------------------------

void faceAsk::finish() {
  // who and err are written before this lock is taken, so a waiter that sees ready_ also sees
  // them. ready_ is never cleared: an ask serves once, and a late wait returns at once.
  std::lock_guard l(mu_);
  ready_ = true;
  cv_.notify_all();
}

void faceAsk::wait() {
  std::unique_lock l(mu_);
  cv_.wait(l, [&] { return ready_; });
}

faceBatcher::faceBatcher(runner run, std::unique_ptr<ortSession> one, passWatch watch)
    : run_(std::move(run)), one_(std::move(one)), watch_(std::move(watch)) {}

// The task's lambda holds this, so it must be joined before the members are destroyed.
faceBatcher::~faceBatcher() { close(); }

void faceBatcher::start() {
  std::lock_guard l(mu_);
  if (task_.joinable() || done_) return;
  task_ = core::Thread([this] { work(); });
}

void faceBatcher::send(std::vector<std::shared_ptr<faceAsk>> asks) {
  std::unique_lock l(mu_);
  // The limit counts lists, not asks. Before start nothing takes lists away, so a 65th would wait
  // until start or close.
  changed_.wait(l, [&] { return closed_ || asks_.size() < kFaceAsksWaiting; });
  if (closed_) {
    // Nothing is sent after close; answer rather than leave the asker waiting for ever.
    for (auto& a : asks) {
      a->err = core::Error("the face code model is closed");
      a->finish();
    }
    return;
  }
  asks_.push_back(std::move(asks));
  // Senders and the task share this condition variable; waking just one could pick a sender and
  // leave the task asleep.
  changed_.notify_all();
}

void faceBatcher::work() {
  // Asks left over when a pass is cut stay here and go first in the next round. One list of twenty
  // makes passes of 8, 8 and 4.
  std::vector<std::shared_ptr<faceAsk>> pending;
  for (;;) {
    {
      std::unique_lock l(mu_);
      // With asks left over the task does not sleep, but tops up from what is already queued.
      if (pending.empty()) {
        changed_.wait(l, [&] { return closed_ || !asks_.empty(); });
        if (asks_.empty()) break;  // closed and empty
      }
      // Take every list already waiting, without waiting for more, while fewer than 8 are pending.
      while (pending.size() < kFacesAPass && !asks_.empty()) {
        auto& next = asks_.front();
        pending.insert(pending.end(), next.begin(), next.end());
        asks_.pop_front();
      }
      // Senders may have room now. The lock is released before the model runs, so they can queue
      // during a pass.
      changed_.notify_all();
    }
    size_t n = std::min(kFacesAPass, pending.size());
    std::vector<std::shared_ptr<faceAsk>> pass(pending.begin(), pending.begin() + static_cast<long>(n));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
    if (watch_) watch_(pass.size());
    run(pass);
  }
  std::lock_guard l(mu_);
  done_ = true;
}

void faceBatcher::run(const std::vector<std::shared_ptr<faceAsk>>& asks) {
  // Faces go through the model one at a time, so a failure stays with its own ask and the others
  // go on.
  for (const auto& a : asks) {
    auto who = run_ ? run_(a->pixels) : core::Result<std::vector<float>>(core::fail("no face code model"));
    if (who) {
      a->who = std::move(*who);
    } else {
      a->err = who.error();
    }
    a->finish();
  }
}

void faceBatcher::close() {
  core::Thread task;
  {
    std::lock_guard l(mu_);
    closed_ = true;
    changed_.notify_all();
    // Moved out under the lock but joined without it, because work needs mu_ to drain the queue.
    task = std::move(task_);
  }
  if (task.joinable()) task.join();
  // Asks sent to a batcher that never started are answered too.
  std::deque<std::vector<std::shared_ptr<faceAsk>>> left;
  {
    std::lock_guard l(mu_);
    left.swap(asks_);
  }
  for (auto& list : left) run(list);
  if (one_) {
    one_->close();
    one_.reset();
  }
}

core::Result<std::unique_ptr<faceBatcher>> newFaceBatcher(const onnxRuntime& rt, const aiModel& row) {
  ortSizes sizes{{"None", 1}};
  auto one = loadSized(rt, row, {}, &sizes);
  if (!one) return core::fail(one.error());
  if ((*one)->outputs().empty()) {
    (*one)->close();
    return core::fail(core::errorf("{} has no output", row.file));
  }
  std::string out = (*one)->outputs()[0].name;
  // The lambda keeps this plain pointer. The session stays at the same address when its unique_ptr
  // moves into the batcher, which closes it only after the last run.
  ortSession* session = one->get();
  auto batcher = std::make_unique<faceBatcher>(
      [session, out](const std::vector<float>& pixels) -> core::Result<std::vector<float>> {
        auto r = session->runAll({ortTensor(pixels, {1, 3, kAligned, kAligned})}, {out});
        if (!r) return core::fail(r.error());
        return std::move((*r)[out]);
      },
      std::move(*one));
  batcher->start();
  return batcher;
}

}  // namespace photo
