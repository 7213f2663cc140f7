#pragma once
// The paper grains the program knows, one row each: the name albums keep, the word the editor
// shows and how much paper one tile covers. Every part of the program that names a grain asks
// this one table.
#include <string_view>
#include <vector>

namespace texture {

struct Grain {
  std::string_view name;
  std::string_view label;
  double inches = 3;  // the width of paper in inches that one tile covers
};

// The six grains, in the order the editor offers them.
const std::vector<Grain>& Grains();
// The grain of that name (matched exactly); none for any other name.
const Grain* FindGrain(std::string_view name);

}  // namespace texture
