// The bride and groom of a wedding shoot, as the people of the shoot's analysis show them.
#include <algorithm>
#include <array>
#include <string_view>

#include "studio/edit/analysis.h"

namespace studio {

namespace {

// The shoot kinds whose albums have a couple to find.
constexpr std::array<std::string_view, 2> kWeddingKinds = {"wedding", "traditional"};

bool holds(const std::vector<int64_t>& people, int64_t n) {
  return n > 0 && std::find(people.begin(), people.end(), n) != people.end();
}

}  // namespace

couple::presence couple::in(const std::vector<int64_t>& people) const {
  return {holds(people, bride), holds(people, groom)};
}

bool couple::together(const std::vector<int64_t>& people) const {
  const presence p = in(people);
  return p.bride && p.groom;
}

couple findCouple(const peopleFound& people, std::string_view kind, int64_t photos) {
  if (std::find(kWeddingKinds.begin(), kWeddingKinds.end(), kind) == kWeddingKinds.end()) return {};
  couple c;
  const size_t look = std::min<size_t>(3, people.list.size());
  for (size_t i = 0; i < look; ++i) {
    const personView& p = people.list[i];
    if (p.Child >= 0.75) continue;
    if (0.04 * static_cast<double>(photos) > static_cast<double>(p.Photos)) continue;
    if (p.Man >= 0.5) {
      if (c.groom == 0) c.groom = p.Number;
    } else if (c.bride == 0) {
      c.bride = p.Number;
    }
  }
  if (!c.known()) return {};
  const auto both = std::count_if(people.inPhoto.begin(), people.inPhoto.end(),
                                  [&](const std::vector<int64_t>& in) { return c.together(in); });
  return both >= 3 ? c : couple{};
}

}  // namespace studio
