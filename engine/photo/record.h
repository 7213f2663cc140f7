#pragma once
// The analysed record of one photo file and the small records around it. All of them are
// plain values: copy them freely; a record's lists belong to the record.
//
// The records travel as JSON (album files, the remembered shoot, the album view, the people
// list, the service's state view), so their keys and number forms are fixed: 64-bit codes as
// full unsigned decimals, 32-bit reals in their own shortest form, bytes as base64, durations
// as signed nanoseconds, the capture time as RFC 3339 with its zone.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/timeval.h"

namespace photo {

// Durations are kept at nanosecond resolution, signed.
using Duration = std::chrono::nanoseconds;

// The shape word of an aspect: one of the four texts below.
using Shape = std::string;
inline constexpr std::string_view ShapePanorama = "panorama";
inline constexpr std::string_view ShapeLandscape = "landscape";
inline constexpr std::string_view ShapePortrait = "portrait";
inline constexpr std::string_view ShapeSquare = "square";

// A rectangle on the upright photo, in fractions of its width and height.
struct Box {
  double X = 0;
  double Y = 0;
  double W = 0;
  double H = 0;
  bool operator==(const Box&) const = default;
};

// One face on a photo: its box on the upright photo, five landmarks and what the models read.
struct Face {
  double X = 0;
  double Y = 0;
  double W = 0;
  double H = 0;
  std::vector<double> Points;  // x1, y1 … x5, y5 as fractions of the upright photo
  bool Read = false;
  bool NotFace = false;
  std::vector<uint8_t> Person;  // 8-bit face code
  float Man = 0;
  float Child = 0;
  float Elder = 0;
  float Smile = 0;
  float EyesClosed = 0;
  float Turn = 0;
  float Gaze = 0;

  // Whether the face takes part in the expression measure: read, really a face, and not
  // turned far from the camera.
  bool counts() const;
  bool operator==(const Face&) const = default;
};

// Everything known about one photo file of a shoot.
struct Photo {
  int64_t ID = 0;  // index in the shoot's story order; renumbered by every sort
  std::string Path;
  int64_t Width = 0;   // upright pixels
  int64_t Height = 0;  // upright pixels
  double Aspect = 0;   // Width / Height; 0 when the photo has no usable size
  photo::Shape Shape;
  int64_t TurnClockwise = 0;  // 0, 90, 180 or 270
  core::Time TakenAt;
  bool HasTime = false;
  double Sharpness = 0;
  uint64_t Fingerprint = 0;
  uint64_t Look = 0;
  bool Judged = false;
  int64_t CopyOf = 0;  // 1 + ID of the photo a copy record repeats; 0 for no copy
  bool Missing = false;
  int64_t Rating = 0;
  std::string Label;
  std::vector<Face> Faces;
  bool FacesPending = false;
  bool Mono = false;
  std::string Camera;
  std::vector<uint8_t> Palette;  // 64 bins
  std::vector<uint8_t> Scene;    // 4 × 4 cells of R G B
  Duration ClockFix{0};          // already added to TakenAt
  std::string Lens;
  double FocalMM = 0;
  double Aperture = 0;
  int64_t ISO = 0;
  bool Flash = false;
  std::string Device;  // "drone", "phone" or empty
  double Brightness = 0;
  double Warmth = 0;
  std::vector<std::string> Keywords;
  bool Rejected = false;
  float Beauty = 0;
  bool Looked = false;
  std::vector<uint8_t> Picture;  // 8-bit picture code
  std::optional<Box> Subject;

  // How good the photo is as a pick: 0.5 until it was judged, then faceLook × sharpness.
  double Strength() const;
  bool operator==(const Photo&) const = default;
};

// One camera whose clock was corrected.
struct ClockFix {
  std::string Camera;  // camera key
  std::string Name;    // shown camera name
  Duration Shift{0};   // added to the camera's photos
  int64_t Photos = 0;
  bool operator==(const ClockFix&) const = default;
};

// One camera whose photos lie far from the rest.
struct ClockWarning {
  std::string Camera;
  std::string Name;
  Duration Apart{0};  // the camera's middle capture time minus the main camera's
  int64_t Photos = 0;
  bool operator==(const ClockWarning&) const = default;
};

// The shape word of an aspect.
Shape ShapeOf(double aspect);

// The expression measure of a photo's faces, 0.45 … 1.1; 1 when no face counts.
double faceLook(const std::vector<Face>& faces);

// A photo without a usable size (no pixels, or an aspect that is zero, negative, infinite or
// not a number) must never be laid out: every aspect or box worked out from it would be
// garbage. These are the one test for it.
bool usableAspect(double aspect);
bool hasUsableSize(const Photo& p);
// Width / height, or 0 when that is not a usable aspect.
double aspectOf(int64_t width, int64_t height);

// Sets each photo's ID to its index in the list.
void numberInOrder(std::vector<Photo>& photos);

// JSON forms. Reading tolerates missing keys and nulls and ignores unknown keys; a member of
// the wrong type is an error naming it.
core::json::Value toJSON(const Box& b);
core::json::Value toJSON(const Face& f);
core::json::Value toJSON(const Photo& p);
core::json::Value toJSON(const ClockFix& c);
core::json::Value toJSON(const ClockWarning& w);

core::Result<Box> boxFromJSON(const core::json::Value& v);
core::Result<Face> faceFromJSON(const core::json::Value& v);
core::Result<Photo> photoFromJSON(const core::json::Value& v);
core::Result<ClockFix> clockFixFromJSON(const core::json::Value& v);
core::Result<ClockWarning> clockWarningFromJSON(const core::json::Value& v);

}  // namespace photo
