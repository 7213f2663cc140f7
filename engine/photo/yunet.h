#pragma once
// The YuNet face finder: a small published face-detection model run through ONNX Runtime that
// gives a box and five landmarks for every face. It serves the photo AI as the finder that adds
// landmarks, and on this system it is also the fast finder of face finding when its files are
// present.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "photo/decode.h"
#include "photo/faces.h"
#include "photo/onnx.h"
#include "photo/onnx_session.h"
#include "photo/record.h"

namespace photo {

// Finds below this score are dropped; a find overlapping a stronger kept one by more than this
// share is dropped too.
inline constexpr double kYunetSmallestScore = 0.6;
inline constexpr double kYunetLargestOverlap = 0.3;
// The longest side of the picture that face finding gives a free-size model. The model's work
// grows with the square of the side; at this size it still finds every face of a group photo
// that the face reading can use, in a fraction of the time of the full 1600-pixel look.
inline constexpr int kYunetFindingSide = 1024;

// The twelve outputs, asked for in this order: three grids (strides 8, 16, 32) of four kinds.
extern const std::array<std::string, 12> kYunetOutputs;

// One raw detection, in pixels of the model's input picture.
struct yunetFind {
  double x = 0, y = 0, w = 0, h = 0;
  double score = 0;
  std::array<double, 10> points{};  // x0, y0 … x4, y4
  bool hasPoints = false;
};

// Float planes held in a pixel buffer: a scan reuses their memory from photo to photo instead of
// mapping fresh pages for every photo.
class modelPlanes {
 public:
  modelPlanes() = default;
  // n values, not cleared.
  explicit modelPlanes(size_t n) : bytes_(n * sizeof(float), PixelBuffer::Uninitialised{}) {}
  size_t size() const { return bytes_.size() / sizeof(float); }
  float* data() { return reinterpret_cast<float*>(bytes_.data()); }
  const float* data() const { return reinterpret_cast<const float*>(bytes_.data()); }
  float& operator[](size_t i) { return data()[i]; }
  float operator[](size_t i) const { return data()[i]; }

 private:
  PixelBuffer bytes_;
};

// The prepared input: BGR planes of inWidth × inHeight, the photo filling the top-left
// usedWidth × usedHeight and zeros elsewhere.
struct yunetPicture {
  modelPlanes planes;
  int inWidth = 0, inHeight = 0;
  int usedWidth = 0, usedHeight = 0;
  // The finds as faces in fractions of the photo; finds that lie wholly in the padding go.
  std::vector<Face> faces(const std::vector<yunetFind>& finds) const;
};

class yunetFinder : public fastFinder {
 public:
  // longest: for a free-size model, the longest side it is given (pictures above it are
  // shrunk first); 0 gives it every picture at its own size.
  yunetFinder(std::unique_ptr<ortSession> session, std::string what, int width, int height, int longest = 0)
      : session_(std::move(session)), what_(std::move(what)), width_(width), height_(height), longest_(longest) {}
  ~yunetFinder() override { close(); }
  void close() override;
  core::Result<std::vector<Face>> faces(const Image& upright) override;
  std::string name() const override { return what_; }
  // The model's fixed input size, 0 × 0 when it takes any size.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::unique_ptr<ortSession> session_;
  std::string what_;
  int width_ = 0;
  int height_ = 0;
  int longest_ = 0;
};

// Checks that the session is a YuNet model and makes the finder; on failure the session is
// closed and no finder is made.
core::Result<std::unique_ptr<yunetFinder>> newYunetFinder(std::unique_ptr<ortSession> session, std::string what,
                                                          int longest = 0);

int roundUpTo32(int v);
// longest (free size only): a picture whose longest side is above it is shrunk to it first.
yunetPicture yunetInput(const Image& picture, int width, int height, int longest = 0);
modelPlanes bgrPlanes(const Image& picture, int W, int H);
core::Result<std::vector<yunetFind>> decodeYunet(const ortOutputs& outputs, int W, int H, double smallest);
std::vector<yunetFind> bestFinds(std::vector<yunetFind> finds, double largest);
// Intersection over union of two finds' boxes.
double sharedShare(const yunetFind& a, const yunetFind& b);

// Opens the runtime's YuNet model and makes the finder ("YuNet on the processor", or on the
// graphics card when asked and the runtime has an accelerator).
core::Result<std::unique_ptr<yunetFinder>> yunetOf(const onnxRuntime& rt, bool accelerated, int longest = 0);

// The error of a fast finder whose files (the runtime library or the face model) are not here
// yet; face finding does not keep it, so the finder is tried again once they arrive.
inline const core::Error ErrFaceFinderNotHereYet{"the face finder isn't here yet"};
// The fast finder of face finding on this system: the YuNet finder when its files are present,
// looking at pictures of at most kYunetFindingSide.
core::Result<std::unique_ptr<fastFinder>> yunetFastFinder();

}  // namespace photo
