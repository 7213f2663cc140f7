#pragma once

#include <optional>
#include <string>
#include <vector>

#include "album/album.h"

namespace spread {

// One candidate layout for a spread or a page, held in memory only: the editing service copies
// the chosen one onto the spread.
struct Option {
  std::string Name;
  std::vector<album::PhotoBox> Boxes;  // in photo order
  double Score = 0;                    // compared only between options of one request
  std::string Style;
  std::string Background;
  std::string RightPaper;
  std::optional<album::Backdrop> Backdrop;
  std::vector<album::Block> Blocks;
  std::vector<album::TextBox> Texts;
  std::optional<album::Texture> Texture;
  std::vector<album::Ornament> Ornaments;
};

}  // namespace spread
