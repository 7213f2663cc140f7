// The album's spreads as one ordered list: adding, deleting and moving one spread.
#include <string>

#include <fmt/format.h>

#include "studio/edit/session.h"
#include "studio/edit/spread_paper.h"

namespace studio {

core::Status session::addSpread(int64_t after) {
  auto& spreads = design->spreads;
  int64_t n = static_cast<int64_t>(spreads.size());
  if (after < -1 || after >= n) {
    // Counted from 1; the number after the highest one still has a name, in the unsigned range.
    std::string shown = after < 0 ? std::to_string(after + 1) : std::to_string(static_cast<uint64_t>(after) + 1);
    return core::fail(core::errorf("there is no spread {} to add after", shown));
  }
  album::Spread s;
  s.layoutName = "Empty";
  s.boxes.MarkArray();
  spreads.insert(spreads.begin() + (after + 1), std::move(s));
  spreads.MarkArray();
  afterSpreadsChanged();
  return {};
}

core::Status session::deleteSpread(int64_t index) {
  auto& spreads = design->spreads;
  if (spreads.size() == 1) return core::fail("an album needs at least one spread");
  spreads.erase(spreads.begin() + index);
  afterSpreadsChanged();
  return {};
}

core::Status session::moveSpread(int64_t from, int64_t to) {
  auto& spreads = design->spreads;
  int64_t n = static_cast<int64_t>(spreads.size());
  if (to < 0 || to >= n) return core::fail(core::errorf("spreads go from 1 to {}", n));
  if (spreads[0].kind == "cover" && (from == 0 || to == 0)) return core::fail("the cover always comes first");
  album::Spread s = std::move(spreads[from]);
  spreads.erase(spreads.begin() + from);
  spreads.insert(spreads.begin() + to, std::move(s));
  afterSpreadsChanged();
  return {};
}

void session::afterSpreadsChanged() {
  auto& spreads = design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) spreads[i].index = static_cast<int64_t>(i);
  design->spec.spreads = static_cast<int64_t>(spreads.size());
  resetShuffle();
  // Added and split spreads show the paper the album shares.
  shareWithNewSpreads(*this);
}

}  // namespace studio
