#pragma once
// Why one photo of the shoot was or was not picked by the automatic album making. The album
// keeps one of these for every photo of the shoot and passes them to the interface unchanged;
// the picking (package pick) writes them.
#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/json_fields.h"

namespace album {

// reason: "moment", "second-shot", "best-of-pose", "part-of-day", "better-shot-used", "album-full".
#define ALBUM_WHY_FIELDS(F)                                                                         \
  F(int64_t, id, kept) /* the photo's id in the album's photos */                                  \
  F(std::string, reason, kept)                                                                     \
  F(int64_t, of, omit) /* size of the photo's group of near copies, when the reason names a group */ \
  F(std::string, moment, omit) /* the moment's name, with "moment" */                              \
  F(int64_t, use, omit) /* how many photos the album was to take, with "album-full" */
struct Why {
  TV_DECLARE_FIELDS(ALBUM_WHY_FIELDS)

  bool operator==(const Why&) const = default;
};
TV_WALK_FIELDS(Why, ALBUM_WHY_FIELDS)

}  // namespace album
