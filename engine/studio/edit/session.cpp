#include "studio/edit/session.h"

#include <string_view>
#include <unordered_set>

#include "core/ids.h"
#include "covers/tape_colour.h"
#include "studio/edit/photo_copies.h"
#include "studio/edit/print_finishes.h"

namespace studio {

std::string shortID() { return core::new_spread_key(); }

session freshSession() {
  session s;
  s.seed = kFirstSeed;
  s.guidelines.SizeName = "12x12";
  s.guidelines.Spreads = {20, 40};
  return s;
}

album::Album& ensureKeys(album::Album& a) {
  // Views of the keys already settled: a key is only ever replaced before it is seen.
  std::unordered_set<std::string_view> seen;
  seen.reserve(a.spreads.size());
  for (auto& s : a.spreads) {
    if (s.key.empty() || seen.contains(s.key)) s.key = shortID();
    seen.insert(s.key);
  }
  return a;
}

void session::startAlbum(const album::Album& a, std::string_view label) {
  auto copy = std::make_shared<album::Album>(a);
  // The album open before can be brought back by undo; with none open there is nothing to
  // keep, but the change still counts.
  remember(label);
  copy->style.border = 0;
  copy->style.borderColour.clear();
  design = std::move(copy);
  keepCopiesApart(*this);
  resetShuffle();
  replaceLoosePrints(*this);
  shadeLaidPrints(*this);
  colourOldTape(*this);
}

bool session::validSpread(int64_t index) const {
  return design && index >= 0 && index < static_cast<int64_t>(design->spreads.size());
}

}  // namespace studio
