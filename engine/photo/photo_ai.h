#pragma once
// The photo AI: reads a photo with a fixed set of models (faces: is it a face, who, man or
// woman, child or elder, expression; the whole photo: a picture code and, without faces, the
// main subject) and writes the readings into the photo record.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/error.h"
#include "core/hold.h"
#include "photo/decode.h"
#include "photo/face_reading.h"
#include "photo/faces.h"
#include "photo/models.h"
#include "photo/onnx_session.h"
#include "photo/record.h"
#include "photo/work_queue.h"

namespace photo {

// The files of the photo AI: the runtime library, the face finder, the five models always
// needed, then the two optional ones (used when present, never fetched).
enum photoAIFile { aiRuntime, aiFinder, aiSface, aiMesh, aiBlend, aiSees, aiGender, aiSubject, aiWho, aiFileCount };
using photoAIFiles = std::array<aiModel, aiFileCount>;
// The table on this system.
const photoAIFiles& photoAIModels();
// Replaces the table (tests: small models with the real ports); nullopt restores it.
void setPhotoAIModelsForTest(std::optional<photoAIFiles> files);

// The scan's AI slots: how many photos the photo AI looks at at once.
class aiSlots {
 public:
  explicit aiSlots(int n) : free_(n < 1 ? 1 : n) {}
  struct giveBack {
    aiSlots* slots;
    void operator()() const;
  };
  // A slot taken; given back once, at the latest when it goes out of scope.
  using slot = core::Hold<giveBack>;
  // Takes a slot, waiting while all are taken.
  slot take();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int free_;
};

// The loaded photo AI.
class photoAI {
 public:
  virtual ~photoAI() = default;
  virtual void close() = 0;
  // Sets the large person codes of the read faces (when the large model is here).
  virtual core::Status fingerprints(const Image& upright, std::vector<Face>& faces) = 0;
  virtual core::Result<std::vector<uint8_t>> picture(const Image& upright) = 0;
  virtual core::Result<Face> readFace(const Image& upright, const Face& face) = 0;
  virtual core::Result<std::optional<Box>> subject(const Image& upright) = 0;
  virtual std::vector<Face> withPoints(const Image& upright, const std::vector<Face>& faces) = 0;
};

class ortAI : public photoAI {
 public:
  ~ortAI() override { close(); }
  void close() override;
  core::Status fingerprints(const Image& upright, std::vector<Face>& faces) override;
  core::Result<std::vector<uint8_t>> picture(const Image& upright) override;
  core::Result<Face> readFace(const Image& upright, const Face& face) override;
  core::Result<std::optional<Box>> subject(const Image& upright) override;
  std::vector<Face> withPoints(const Image& upright, const std::vector<Face>& faces) override;

  std::unique_ptr<ortSession> sface, mesh, blend, sees, gender, finds;
  std::unique_ptr<faceBatcher> who;
  std::unique_ptr<fastFinder> points;
};

// For the rest of the system.
struct photoAINeeds {
  int64_t toFetch = 0;
  int64_t total = 0;
  bool canRun = true;
};
photoAINeeds PhotoAINeeds();
core::Status FetchPhotoAI(std::stop_token stop, const std::function<void(int64_t done, int64_t total)>& progress);
int PhotoAIWorkers();
int photoAIWorkersFor(int processors);
// The error that keeps the photo AI from loading, or none.
core::Status PhotoAIWorks();
// Looks closer at a stored photo: the photo with its readings, or the photo unchanged and the
// error.
std::pair<Photo, std::optional<core::Error>> LookCloser(const Photo& photo);
std::vector<float> Unsqueeze(const std::vector<uint8_t>& code);
// Whether the photo's readings are current (read with the face-code model now present).
bool LookedNow(const Photo& photo);

// Inside the package.
Photo facesAndCloserLook(const Image& decoded, int turn, aiSlots* slots, Photo photo);
Photo lookWhileOpen(const Header& header, const Image& decoded, aiSlots* slots, Photo photo);
bool seesEnough(const Image& decoded, const Header& header);
std::pair<Photo, std::optional<core::Error>> lookCloserAt(const Image& decoded, const Photo& photo);
core::Result<Photo> readFaces(photoAI& ai, const Image& upright, const std::vector<uint8_t>& code, const Photo& photo);
core::Result<Image> openLook(const Photo& photo);
std::vector<uint8_t> squeeze(const std::vector<float>& v);
core::Result<std::shared_ptr<photoAI>> thePhotoAI();
void letPhotoAIGo();
core::Result<std::unique_ptr<photoAI>> newPhotoAI();

// The subject box of a 320 × 320 strength map, or none.
std::optional<Box> subjectBox(const std::vector<float>& map);
// Resamples to exactly w × h with a tent filter that, when shrinking, averages each output
// pixel's whole footprint.
Image tentResize(const Image& src, int w, int h);
// Intersection over union of two face boxes.
double faceOverlap(const Face& a, const Face& b);

// The 146 face-mesh landmarks the expression model is given.
extern const std::array<int, 146> kBlendLandmarks;
// A face narrower than this many upright pixels is not read.
inline constexpr double kSmallestReadFace = 40;

}  // namespace photo
