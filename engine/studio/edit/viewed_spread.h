#pragma once
// One spread as the last album view left and wrote it. The view is made for every edit answer,
// and most edits change one spread: a spread equal to what the last view left is neither held
// again nor written again.
#include <string>
#include <utility>

#include "album/album.h"

namespace studio {

struct viewedSpread {
  album::Spread spread;  // after the view's own changes: held prints rebuilt, words fitted
  std::string json;      // the spread as the view wrote it
  album::Spec spec;      // the album's spec its gaps were judged under
  std::pair<bool, bool> gapsMove;
};

}  // namespace studio
