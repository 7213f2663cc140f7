/*
 * Holds the grain table and finds a grain in it by a plain walk through its rows.
 */
#include "texture/grains.h"

#include <algorithm>

namespace texture {

const std::vector<Grain>& Grains() {
  // Made on the first call and constant from then on, so the pointers FindGrain gives out stay
  // good.
  static const std::vector<Grain> rows = {
      {.name = "paper", .label = "Paper", .inches = 3},     {.name = "linen", .label = "Linen", .inches = 2},
      {.name = "canvas", .label = "Canvas", .inches = 2},   {.name = "kraft", .label = "Kraft", .inches = 4},
      {.name = "mottled", .label = "Mottled", .inches = 10}, {.name = "watercolour", .label = "Watercolour", .inches = 8},
  };
  return rows;
}

const Grain* FindGrain(std::string_view name) {
  const auto& rows = Grains();
  auto it = std::find_if(rows.begin(), rows.end(), [&](const Grain& g) { return g.name == name; });
  return it == rows.end() ? nullptr : &*it;
}

}  // namespace texture
