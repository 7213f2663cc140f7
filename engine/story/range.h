#pragma once
// A range of whole numbers as the photographer gives it: a lower end and an upper end, where an
// upper end of 0 or below means "no upper end". The pacing takes a wanted range; the planning
// (package guide) reads and writes the photographer's ranges.
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "core/json_fields.h"

namespace story {

// {"min", "max"}; an upper end of 0 or below: no upper end.
#define STORY_RANGE_FIELDS(F)     \
  F(int64_t, Min, kept, "min") \
  F(int64_t, Max, kept, "max")
struct Range {
  TV_DECLARE_FIELDS(STORY_RANGE_FIELDS)

  // Either end above 0.
  bool IsSet() const { return Min > 0 || Max > 0; }
  // Set, with both ends equal.
  bool IsFixed() const { return IsSet() && Min == Max; }
  // n brought into the range; an open upper end lets any n above the lower end through.
  int64_t Clamp(int64_t n) const {
    if (n < Min) return Min;
    if (Max > 0 && n > Max) return Max;
    return n;
  }
  double Middle() const { return (static_cast<double>(Min) + static_cast<double>(Max)) / 2; }
  // "2 to 8", or "7" for a fixed range.
  std::string Text() const { return IsFixed() ? fmt::format("{}", Min) : fmt::format("{} to {}", Min, Max); }

  bool operator==(const Range&) const = default;
};
TV_WALK_FIELDS(Range, STORY_RANGE_FIELDS)

}  // namespace story
