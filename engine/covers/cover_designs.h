#pragma once
// What every cover design shares: choosing the cover's photos, reading a colour from a photo,
// and making the cover's words from the names and the date. Everything here is pure over its
// arguments. A photo id that is not in the photo list handed in is passed over by every helper
// that takes ids, so a stale id can never reach past the list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "covers/people.h"
#include "photo/record.h"
#include "projects/projects.h"

namespace covers {

// ---- text as code points ----

// The number of characters (code points) of UTF-8 text; a byte that starts no valid character
// counts as one.
size_t charCount(std::string_view text);
// The text with every character put into capitals by its one-to-one mapping, so that the
// character count never changes.
std::string capitals(std::string_view text);
std::string smallLetters(std::string_view text);
// The text in its composed form, so that a name typed with combining accents reads like one typed
// with accented letters.
std::string composed(std::string_view text);

// ---- choosing photos ----

// The id of the strongest photo (`Strength`), the earlier on ties; −1 when no id is a photo of
// the list.
int64_t strongestOf(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids);
// Every photo that stands in a box of the album, a copy standing for its original; ascending.
std::vector<int64_t> allUsed(const album::Album& a);
// The strongest of `allUsed` (the lowest id on ties), or nothing when no photo is placed.
std::vector<int64_t> strongestUsed(const album::Album& a);
// The most photographed person and, when one is beside them often enough, the person most often
// beside them: 0, 1 or 2 person numbers.
std::vector<int64_t> theCouple(const peopleFound& people);
// The people whose faces lie wholly inside the photo (with a small margin), each once, in face
// order. `id` is the photo's place in the people record.
std::vector<int64_t> peopleWhole(const peopleFound& people, const photo::Photo& photo, int64_t id);
// The candidate that makes the best cover photo: strong, with a large face, showing the couple
// whole and few others. −1 when no candidate is a photo of the list.
int64_t coupleCoverPhoto(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& candidates,
                         const peopleFound& people);
// Up to n cover photos from the pool, best first, no two within 15 minutes of each other.
std::vector<int64_t> coverPicks(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& pool,
                                size_t n, const peopleFound& people);
// The pick whose faces come closest and one that shows them from further away; both −1 when no
// pick is a photo of the list.
struct closeAndWide {
  int64_t closest = -1;
  int64_t widest = -1;
  bool operator==(const closeAndWide&) const = default;
};
closeAndWide closestAndWidest(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& picks);
// Where across the box the photo's faces sit (0 left edge, 1 right edge; outside when cropped
// away); 0.5 when it shows no face.
double facesAcross(const album::PhotoBox& box, const photo::Photo& photo);

// ---- colours ----

struct huePair {
  double hue;
  std::string_view deep;
  std::string_view soft;
};
inline constexpr std::array<huePair, 8> huePairs = {{
    {355, "#5E1D24", "#DCC1BE"},
    {15, "#7A3E33", "#E3C6B8"},
    {40, "#6B5536", "#E8DDC7"},
    {85, "#4E583C", "#CBCFB6"},
    {150, "#2F4438", "#C2CEC3"},
    {215, "#283547", "#C4CBD6"},
    {300, "#4C2D43", "#D8C4D2"},
    {330, "#7A3B4F", "#E6C9D1"},
}};
// What a photo without a colour of its own gives.
inline constexpr std::string_view kGreyTint = "#2B2C2F";

// The photo's strongest colour, toned down; `kGreyTint` for a grey photo.
std::string tintOf(const photo::Photo& photo);
struct softAndDeep {
  std::string soft;
  std::string deep;
  bool operator==(const softAndDeep&) const = default;
};
// The soft and deep colour of the hue row nearest the photo's tint.
softAndDeep palettePair(const photo::Photo& photo);
// The hue in degrees, 0 up to 360; 0 for a grey.
double hueOf(double red, double green, double blue);
// Each channel at six tenths.
std::string darker(std::string_view colour);

// ---- words ----

// The couple's names as the album's library record gives them: its client, else its name.
std::string coupleNames(const std::optional<projects::Project>& record);
struct twoNames {
  std::string first;
  std::string second;
  bool operator==(const twoNames&) const = default;
};
// The names cut at the first "&", "+" or "and" that is not their first character.
twoNames splitNames(std::string_view names);
// "A & B" for two or more names; empty for one.
std::string initials(std::string_view names);
// A date read as day, full English month name and four-digit year ("14 June 2025").
struct coverDay {
  int day = 0;
  int month = 0;
  int year = 0;
};
std::optional<coverDay> readCoverDate(std::string_view date);
// The date as stacked parts: two-digit day, month and year when it reads as a date, else its
// words.
std::vector<std::string> stackedDate(std::string_view date);
// The date as "dd.mm.yyyy" when it reads as a date (or as three words ending in two digits);
// else unchanged.
std::string numericDate(std::string_view date);
// An all-capitals text in the case a script face wants ("ANNA & BEN" → "Anna & Ben"); any other
// text unchanged.
std::string scriptCase(std::string_view text);

// Adds a centred design text box to the spread; `size` is in page widths, set in points.
// Blank words add nothing.
void addText(album::Spread& spread, double pageWidth, std::string_view words, std::string_view colour,
             std::string_view font, double x, double y, double w, double h, double size);

}  // namespace covers
