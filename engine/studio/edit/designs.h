#pragma once
// The spread designs and looks the program knows by id: one row each, with the name that undo
// steps and the library give it and what kind of design it is. Every part of the program that
// names a design asks this one table.
#include <string_view>
#include <vector>

namespace studio {

struct spreadDesign {
  std::string_view id;
  std::string_view name;
  // A look the program lays out itself; a spread laid out by one may carry its id or its name as
  // its layout name, and keeps its arrangement.
  bool madeLook = false;
  // A loose-print finish that can be laid over a spread's prints.
  bool finish = false;
};

// Every row, in a fixed order.
const std::vector<spreadDesign>& spreadDesigns();
// The row of an id; none for an unknown one.
const spreadDesign* findDesign(std::string_view id);
// The name that labels give a spread design ("polaroids" → "Polaroids"); empty for an unknown id.
std::string_view designName(std::string_view id);
// Whether the layout name is one of the looks the program makes, by id or by name.
bool isMadeLook(std::string_view layoutName);
// Whether the design is a loose-print finish.
bool isFinish(std::string_view design);

}  // namespace studio
