#pragma once
// The people the shoot's analysis found, as the cover picks read them to choose photos that show
// the couple whole.
#include <cstdint>
#include <vector>

#include "core/json_fields.h"
#include "photo/record.h"

namespace covers {

#define COVERS_PERSON_VIEW_FIELDS(F)   \
  F(int64_t, Number, kept, "number")   \
  F(int64_t, Photos, kept, "photos")   \
  F(double, Man, kept, "man")          \
  F(double, Child, kept, "child")      \
  F(int64_t, FaceOf, kept, "faceOf")   \
  F(photo::Face, Face, kept, "face")
struct personView {
  TV_DECLARE_FIELDS(COVERS_PERSON_VIEW_FIELDS)
  bool operator==(const personView&) const = default;
};
TV_WALK_FIELDS(personView, COVERS_PERSON_VIEW_FIELDS)

struct peopleFound {
  std::vector<personView> list;              // in number order
  std::vector<std::vector<int64_t>> inPhoto;  // per photo, the people in it, ascending
  std::vector<std::vector<int64_t>> ofFace;   // per photo and face, its person, 0 for none
};

}  // namespace covers
