#pragma once
// Why one photo of the shoot was or was not picked by the automatic album making. The album
// keeps one of these for every photo of the shoot and passes them to the interface unchanged.
#include <cstdint>
#include <string>

#include "core/json.h"

namespace pick {

struct Why {
  int64_t id = 0;       // the photo's id in the album's photos
  std::string reason;   // "moment", "second-shot", "best-of-pose", "part-of-day", "better-shot-used", "album-full"
  int64_t of = 0;       // size of the photo's group of near copies, when the reason names a group
  std::string moment;   // the moment's name, with "moment"
  int64_t use = 0;      // how many photos the album was to take, with "album-full"

  bool operator==(const Why&) const = default;
};

core::json::Value ToJSON(const Why& w);
core::Result<Why> WhyFromJSON(const core::json::Value& v);

}  // namespace pick
