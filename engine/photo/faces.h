#pragma once
// Finding faces: the fast finder when this computer has one, else the face cascade; the
// faces-later pass over kept gray copies; dropping finds that sit on another face's body.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "photo/cascade.h"
#include "photo/decode.h"
#include "photo/record.h"

namespace photo {

// The smallest cluster quality the cascade finder keeps: the number of overlapping raw finds
// that make a face. Real faces of 22 pixels and more on the gray copy gather 16 and more; the
// strongest false finds seen (a badge on a suit, grass, noise) gather up to 15.
inline constexpr double kMinFaceQuality = 16;

// An upright gray copy of a photo kept for the faces-later pass.
struct FaceCopy {
  std::string Path;
  GrayImage Gray;
};

// A face finder faster and better than the cascade, when this computer has one.
class fastFinder {
 public:
  virtual ~fastFinder() = default;
  // Frees what the finder holds.
  virtual void close() = 0;
  // Faces on an upright 8-bit RGBA picture.
  virtual core::Result<std::vector<Face>> faces(const Image& upright) = 0;
  // A short name for the user interface.
  virtual std::string name() const = 0;
};

// Makes this computer's fast finder, or says why there is none. The finder of the face model
// installs its maker here; without one there is no fast finder.
using FastFinderMaker = std::function<core::Result<std::unique_ptr<fastFinder>>()>;
void setFastFinderMaker(FastFinderMaker maker);

// The fast finder: made and probed on first use; a failure to make it is kept for good.
core::Result<std::shared_ptr<fastFinder>> theFastFinder();
// Forgets the fast finder; it is closed as soon as no search holds it any more.
void letFastFinderGo();
// Forgets the finder, its maker and any kept creation error (tests only).
void resetFastFinderForTest();
core::Result<std::shared_ptr<fastFinder>> newFastFinder();
// The fast finder's name, or nothing when there is none.
std::optional<std::string> FastFaces();
// Faces from the fast finder, or nothing when it did not answer.
std::optional<std::vector<Face>> fastFaces(const Image* picture, int turn);
std::optional<std::vector<Face>> facesInUpright(const Image& upright);

// Faces on a decoded picture (not yet upright) of a photo with this turn.
std::vector<Face> findFaces(const Image* picture, int turn);
bool onABody(const Face& f, const std::vector<Face>& all);
std::vector<Face> withoutBodyFinds(const std::vector<Face>& faces);
// The cascade finder on an upright gray picture.
std::vector<Face> facesIn(const GrayImage* gray);
// Turns the cascade's clusters into face boxes, keeping those of enough quality.
std::vector<Face> facesOfClusters(const std::vector<Detection>& clusters, int width, int height);

// The faces-later pass: every copy searched on a worker of its own processor.
std::map<std::string, std::vector<Face>> FindFaces(const std::vector<FaceCopy>& copies);
std::vector<Photo> WithFaces(const std::vector<Photo>& photos, const std::map<std::string, std::vector<Face>>& found);
bool AnyFacesPending(const std::vector<Photo>& photos);

// The face cascade, loaded once; an error when it could not be loaded.
const core::Result<Cascade>& faceCascade();

}  // namespace photo
