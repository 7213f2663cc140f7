#pragma once
// The analysed record of one photo file and the small records around it. All of them are
// plain values: copy them freely; a record's lists belong to the record.
//
// The records travel as JSON (album files, the remembered shoot, the album view, the people
// list, the service's state view), so their keys and number forms are fixed: 64-bit codes as
// full unsigned decimals, 32-bit reals in their own shortest form, bytes as base64, durations
// as signed nanoseconds, the capture time as RFC 3339 with its zone. Each record lists its fields
// once (core/json_fields.h), with the JSON key of each.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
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
#define PHOTO_BOX_FIELDS(F) \
  F(double, X, kept, "x")     \
  F(double, Y, kept, "y")     \
  F(double, W, kept, "w")     \
  F(double, H, kept, "h")
struct Box {
  TV_DECLARE_FIELDS(PHOTO_BOX_FIELDS)
  bool operator==(const Box&) const = default;
};
TV_WALK_FIELDS(Box, PHOTO_BOX_FIELDS)

// An 8-bit code or histogram, written as base64 text.
using Bytes = std::vector<uint8_t>;

// One face on a photo: its box on the upright photo, five landmarks and what the models read.
#define PHOTO_FACE_FIELDS(F)                                                                \
  F(double, X, kept, "x")                                                                   \
  F(double, Y, kept, "y")                                                                   \
  F(double, W, kept, "w")                                                                   \
  F(double, H, kept, "h")                                                                   \
  F(std::vector<double>, Points, omit, "points") /* x1, y1 … x5, y5 as fractions of the photo */ \
  F(bool, Read, omit, "read")                                                               \
  F(bool, NotFace, omit, "notFace")                                                         \
  F(Bytes, Person, omit, "person") /* 8-bit face code */                                    \
  F(float, Man, omit, "man")                                                                \
  F(float, Child, omit, "child")                                                            \
  F(float, Elder, omit, "elder")                                                            \
  F(float, Smile, omit, "smile")                                                            \
  F(float, EyesClosed, omit, "eyesClosed")                                                  \
  F(float, Turn, omit, "turn")                                                              \
  F(float, Gaze, omit, "gaze")
struct Face {
  TV_DECLARE_FIELDS(PHOTO_FACE_FIELDS)

  // Whether the face takes part in the expression measure: read, really a face, and not
  // turned far from the camera.
  bool counts() const;
  bool operator==(const Face&) const = default;
};
TV_WALK_FIELDS(Face, PHOTO_FACE_FIELDS)

// Everything known about one photo file of a shoot.
// The aspect is written and read as 0 when it is no usable one (`usableAspect`).
#define PHOTO_FIELDS(F)                                                                               \
  F(int64_t, ID, kept, "id") /* index in the shoot's story order; renumbered by every sort */         \
  F(std::string, Path, kept, "path")                                                                  \
  F(int64_t, Width, kept, "width")   /* upright pixels */                                             \
  F(int64_t, Height, kept, "height") /* upright pixels */                                             \
  F(double, Aspect, positive, "aspect") /* Width / Height; 0 when the photo has no usable size */     \
  F(photo::Shape, Shape, kept, "shape")                                                               \
  F(int64_t, TurnClockwise, kept, "turnClockwise") /* 0, 90, 180 or 270 */                            \
  F(core::Time, TakenAt, kept, "takenAt")                                                             \
  F(bool, HasTime, kept, "hasTime")                                                                   \
  F(double, Sharpness, kept, "sharpness")                                                             \
  F(uint64_t, Fingerprint, kept, "fingerprint")                                                       \
  F(uint64_t, Look, omit, "look")                                                                     \
  F(bool, Judged, kept, "judged")                                                                     \
  F(int64_t, CopyOf, omit, "copyOf") /* 1 + ID of the photo a copy record repeats; 0 for no copy */   \
  F(bool, Missing, omit, "missing")                                                                   \
  F(int64_t, Rating, omit, "rating")                                                                  \
  F(std::string, Label, omit, "label")                                                                \
  F(std::vector<Face>, Faces, omit, "faces")                                                          \
  F(bool, FacesPending, omit, "facesPending")                                                         \
  F(bool, Mono, omit, "mono")                                                                         \
  F(std::string, Camera, omit, "camera")                                                              \
  F(Bytes, Palette, omit, "palette") /* 64 bins */                                                    \
  F(Bytes, Scene, omit, "scene")     /* 4 × 4 cells of R G B */                                       \
  F(Duration, ClockFix, omit, "clockFix") /* already added to TakenAt */                              \
  F(std::string, Lens, omit, "lens")                                                                  \
  F(double, FocalMM, omit, "focalMM")                                                                 \
  F(double, Aperture, omit, "aperture")                                                               \
  F(int64_t, ISO, omit, "iso")                                                                        \
  F(bool, Flash, omit, "flash")                                                                       \
  F(std::string, Device, omit, "device") /* "drone", "phone" or empty */                              \
  F(double, Brightness, omit, "brightness")                                                           \
  F(double, Warmth, omit, "warmth")                                                                   \
  F(std::vector<std::string>, Keywords, omit, "keywords")                                             \
  F(bool, Rejected, omit, "rejected")                                                                 \
  F(float, Beauty, omit, "beauty")                                                                    \
  F(bool, Looked, omit, "looked")                                                                     \
  F(Bytes, Picture, omit, "picture") /* 8-bit picture code */                                         \
  F(std::optional<Box>, Subject, omit, "subject")
struct Photo {
  TV_DECLARE_FIELDS(PHOTO_FIELDS)

  // How good the photo is as a pick: 0.5 until it was judged, then faceLook × sharpness.
  double Strength() const;
  bool operator==(const Photo&) const = default;
};
TV_WALK_FIELDS(Photo, PHOTO_FIELDS)

// One camera whose clock was corrected.
#define PHOTO_CLOCK_FIX_FIELDS(F)                     \
  F(std::string, Camera, kept, "camera") /* camera key */ \
  F(std::string, Name, kept, "name") /* shown camera name */ \
  F(Duration, Shift, kept, "shift") /* added to the camera's photos */ \
  F(int64_t, Photos, kept, "photos")
struct ClockFix {
  TV_DECLARE_FIELDS(PHOTO_CLOCK_FIX_FIELDS)
  bool operator==(const ClockFix&) const = default;
};
TV_WALK_FIELDS(ClockFix, PHOTO_CLOCK_FIX_FIELDS)

// One camera whose photos lie far from the rest.
#define PHOTO_CLOCK_WARNING_FIELDS(F)                                                        \
  F(std::string, Camera, kept, "camera")                                                     \
  F(std::string, Name, kept, "name")                                                         \
  F(Duration, Apart, kept, "apart") /* the camera's middle capture time minus the main camera's */ \
  F(int64_t, Photos, kept, "photos")
struct ClockWarning {
  TV_DECLARE_FIELDS(PHOTO_CLOCK_WARNING_FIELDS)
  bool operator==(const ClockWarning&) const = default;
};
TV_WALK_FIELDS(ClockWarning, PHOTO_CLOCK_WARNING_FIELDS)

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

// JSON forms come from the field lists: `core::json::to_text(p)` writes a record and
// `core::json::from_value<Photo>(v)` reads one (missing keys and nulls read as empty, unknown keys
// are ignored, a member of the wrong kind is an error naming it).

}  // namespace photo
