#pragma once
// Reading one face: the pictures the face models are given (the aligned face, the turned face
// crop and the gender model's input), the formulas that turn their answers into the face's
// readings, and the batcher that runs the large face-code model for every reading worker on one
// task.
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/thread.h"
#include "photo/decode.h"
#include "photo/onnx.h"
#include "photo/onnx_session.h"

namespace photo {

struct point {
  double x = 0, y = 0;
};

// Where the five landmarks of a face sit in the 112 × 112 aligned face.
extern const std::array<point, 5> kAlignTemplate;
inline constexpr int kAligned = 112;
inline constexpr int kMeshCrop = 256;
inline constexpr int kGenderSide = 224;

struct rgb {
  double r = 0, g = 0, b = 0;
};
// Bilinear sample at (x, y), pixel (i, j) at x = i, y = j; neighbours outside the picture add
// nothing, so samples beyond the edge fade to black.
rgb sampleRGB(const Image& picture, double x, double y);

// The turn-and-scale (x, y) → (c·x − d·y + tx, d·x + c·y + ty) that best maps the sources onto
// the targets.
struct turnScale {
  double c = 1, d = 0, tx = 0, ty = 0;
};
turnScale fitTurnScale(const std::array<point, 5>& sources, const std::array<point, 5>& targets);

// The aligned face as three planes R, G, B of 112 × 112: values 0..255 for the face-code model,
// (v − 127.5)/127.5 for the large one.
std::vector<float> sfaceInput(const Image& picture, const std::array<point, 5>& landmarks);
std::vector<float> insightInput(const Image& picture, const std::array<point, 5>& landmarks);

// The 256 × 256 face crop, R G B interleaved, 0..1, turned so the eyes are level; crop point
// (u, v) lies at photo point (ox + c·u − d·v, oy + d·u + c·v).
struct meshCrop {
  std::vector<float> pixels;
  double c = 0, d = 0, ox = 0, oy = 0;
};
struct pixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
meshCrop newMeshCrop(const Image& picture, const pixelBox& box, const std::array<point, 5>& landmarks);
double meshValue(const meshCrop& crop, int channel, double x, double y);
std::vector<float> genderInput(const meshCrop& crop);

struct expressionReading {
  double smile = 0, eyesClosed = 0, turn = 0, gaze = 0;
};
// Fails when the answers are shorter than the readings need (mesh values up to 789, expression
// scores up to 45).
core::Result<expressionReading> expression(const std::vector<float>& mesh, const std::vector<float>& scores);

// A logistic line over a 128-value face code.
struct faceLine {
  std::array<float, 128> weights{};
  float bias = 0;
  double chance(const std::vector<float>& values) const;
};
const faceLine& childLine();
const faceLine& elderLine();
struct ageChances {
  float child = 0, elder = 0;
};
// Fails when the code has fewer than 128 values.
core::Result<ageChances> faceAge(const std::vector<float>& code);

// One face's request to the batcher.
struct faceAsk {
  std::vector<float> pixels;
  std::vector<float> who;
  std::optional<core::Error> err;
  // Closed by the batcher once `who` and `err` are set.
  void finish();
  void wait();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
};

// Runs the large face-code model for every reading worker on one task, up to 8 faces a pass.
class faceBatcher {
 public:
  // Runs one face; the batcher's one caller of the model.
  using runner = std::function<core::Result<std::vector<float>>(const std::vector<float>& pixels)>;
  // Told of every pass with its number of asks (tests watch it).
  using passWatch = std::function<void(size_t asks)>;

  faceBatcher(runner run, std::unique_ptr<ortSession> one = nullptr, passWatch watch = nullptr);
  ~faceBatcher();
  faceBatcher(const faceBatcher&) = delete;
  faceBatcher& operator=(const faceBatcher&) = delete;

  // Starts the batcher's task.
  void start();
  // Queues one photo's asks (waits while 64 lists wait).
  void send(std::vector<std::shared_ptr<faceAsk>> asks);
  // Stops taking asks, answers every pending one, ends the task and closes the session.
  void close();

 private:
  void work();
  void run(const std::vector<std::shared_ptr<faceAsk>>& asks);

  runner run_;
  std::unique_ptr<ortSession> one_;
  passWatch watch_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::vector<std::shared_ptr<faceAsk>>> asks_;
  bool closed_ = false;
  bool done_ = false;
  core::Thread task_;
};

inline constexpr size_t kFaceAsksWaiting = 64;
inline constexpr size_t kFacesAPass = 8;

// Opens the large face-code model with its batch fixed to 1 and starts the batcher.
core::Result<std::unique_ptr<faceBatcher>> newFaceBatcher(const onnxRuntime& rt, const struct aiModel& row);

}  // namespace photo
