// The couple's own answers about a photo, and what the cover engine tells the shoot's analysis:
// the real couple, the occasion table and the swapping of occasion words.
#include <algorithm>

#include "covers/cover_designs.h"
#include "studio/edit/analysis.h"
#include "studio/edit/cover_words.h"

namespace studio {

namespace {

// People are numbered from 1 and 0 means not found, so 0 is never held, even if the list contains
// it.
bool holds(const std::vector<int64_t>& people, int64_t n) {
  return n > 0 && std::find(people.begin(), people.end(), n) != people.end();
}

}  // namespace

// The couple's own presence decides first. The counts of men and women matter only when neither is
// in the photo: women alone go to the bride's side, men alone to the groom's, and a mixed or empty
// group to none.
side couple::sideOf(const std::vector<int64_t>& people, int64_t men, int64_t women) const {
  if (!known()) return noSide;
  const bool hasBride = holds(people, bride), hasGroom = holds(people, groom);
  if (hasBride && hasGroom) return bothSides;
  if (hasBride) return brideSide;
  if (hasGroom) return groomSide;
  if (women > 0 && men == 0) return brideSide;
  if (men > 0 && women == 0) return groomSide;
  return noSide;
}

// Both together give "couple" however many faces there are. One of them alone needs at most one
// real face: the bride with realFaces 2 gives "bride-side".
std::string couple::faceMoment(const std::vector<int64_t>& people, int64_t realFaces) const {
  if (!known()) return "";
  const bool hasBride = holds(people, bride), hasGroom = holds(people, groom);
  if (hasBride && hasGroom) return "couple";
  if (hasBride && realFaces <= 1) return "bride";
  if (hasGroom && realFaces <= 1) return "groom";
  if (hasBride) return "bride-side";
  if (hasGroom) return "groom-side";
  return "";
}

couple coverAnswers::findCouple(const peopleFound& people, std::string_view kind, int64_t photos) const {
  // The qualifier matters: without it the name would find this member and call itself.
  return studio::findCouple(people, kind, photos);
}

std::vector<int64_t> coverAnswers::theCouple(const peopleFound& people) const { return covers::theCouple(people); }

occasion coverAnswers::occasionOf(std::string_view kind) const { return covers::occasionFor(kind); }

void coverAnswers::rewordOccasion(album::Spread& cover, const occasion& old, const occasion& now) const {
  studio::rewordOccasion(cover, old, now);
}

}  // namespace studio
