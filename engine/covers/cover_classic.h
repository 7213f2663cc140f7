#pragma once
// The twenty classic cover looks: hand-laid fronts (seven plain ones in cover_classic.cpp, the
// thirteen quiet ones in cover_quiet.cpp) and a back of its own for each (cover_backs.cpp). They
// place things in spread inches and size words in page widths, without the cover kit's record.
// The dispatch (the edit layer's `designSpreadWith`) clears the cover first, hands in checked
// picks and the shoot's occasion, and puts the spread back when a look fails.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "covers/cover_title.h"
#include "covers/occasion.h"
#include "photo/record.h"

namespace covers {

// The papers, inks and faces the classic fronts and backs share.
namespace classicInks {
inline constexpr std::string_view kCream = "#F6F1E7";
inline constexpr std::string_view kCharcoal = "#2B2C2F";
inline constexpr std::string_view kTaupe = "#8A7A6B";
inline constexpr std::string_view kGold = "#B8975A";
inline constexpr std::string_view kWhite = "#FFFFFF";
inline constexpr std::string_view kSmall = "Poppins Light";
inline constexpr std::string_view kSerif = "Cormorant Garamond";
inline constexpr std::string_view kScript = "Great Vibes";
inline constexpr std::string_view kHand = "Nothing You Could Do";
}  // namespace classicInks

// ---- the fronts ----

// magazine, names, date, clean, black, plaque or book on the album's cover spread at `index`: the
// main photo, at most one block and the title and date as words, then the back; the spread is
// named after the look. `title` is the
// flat title, `date` the date words, `words` the shoot's occasion.
core::Status designCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date, const occasion& words,
                         const measurer& m = fontMeasurer());
// One of the thirteen quiet looks, then the back; "unknown cover %q" for any other id.
core::Status designQuietCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                              std::string_view title, std::string_view date, const occasion& words,
                              const measurer& m = fontMeasurer());

// A centred design text box of `size` page widths: "Century Gothic" below 0.04, "Bahnschrift"
// bold from 0.04, moved into the safe zone of the spread's usable pages. Blank words add nothing.
void addWords(album::Spread& spread, const album::Spec& spec, std::string_view words, std::string_view colour,
              double x, double y, double w, double h, double size);

// ---- the backs ----

// Draws the back page of a classic look on a cover whose front is already drawn: "no back for
// cover %q" for an id outside the twenty, the back emptied and given the front's paper by then.
core::Status designCoverBack(album::Album& a, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                             std::string_view names, std::string_view date, const occasion& words,
                             const measurer& m = fontMeasurer());
struct classicWords;
// `designCoverBack` for a front that has worked out the look's words already (from the same names,
// date, occasion and first pick): the picks are taken as checked.
core::Status drawCoverBack(album::Album& a, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                           std::string_view names, std::string_view date, const classicWords& words,
                           const measurer& m);
// Removes what lies on the back page (left of the fold): photos, design words, blocks that do not
// run across the fold, ornaments. The user's own words stay.
void clearBack(album::Spread& spread, double fold);
// The first pick, then the others by their widest counted face, widest first (stable).
std::vector<int64_t> closeUpsFirst(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& picks);

// ---- what the fronts and backs share ----

// The words a classic look writes, worked out once from the names, the date and the occasion.
struct classicWords {
  std::string first;    // "Our" for no names
  std::string second;   // "Story" for no names
  std::string both;     // first & second, or first alone
  std::string initials; // "B & B"; empty for one name
  std::string numeric;  // 14.06.2025, else the date as written
  std::string year;     // 2025, else empty
  occasion words;
  std::string light;  // from the first pick's photo
  std::string deep;
};
// The year a classic look writes: the four digits of a date that reads whole, "20" and the last
// word of any other three-word date whose last word has two characters, else empty.
std::string classicYear(std::string_view date);
classicWords classicWordsOf(std::string_view names, std::string_view date, const occasion& words,
                            const photo::Photo& first);
// Pick n, the last one past the end.
int64_t pickAt(const std::vector<int64_t>& picks, size_t n);
// Refuses a pick list that is empty or names a photo outside the album: a classic look needs a
// photo for its pick 0 and reads every pick it shows.
core::Status checkPicks(const album::Album& a, const std::vector<int64_t>& picks);

// What a classic look draws on: the cover spread, its page size in inches and the picks. Places
// are spread inches; sizes of words page widths. Each call appends to the spread's list of its
// kind and hands back what it appended, to be adjusted straight away.
struct classicSheet {
  album::Spread& s;
  const album::Spec& spec;
  const std::vector<photo::Photo>& photos;
  std::vector<int64_t> picks;
  double W = 0;
  double H = 0;
  double b = 0;

  classicSheet(album::Album& a, int64_t index, std::vector<int64_t> picks);
  // The photo of pick n filling the area.
  album::PhotoBox& photo(size_t n, double x, double y, double w, double h);
  album::Block& block(std::string_view colour, double x, double y, double w, double h);
  // An `addText` line aligned as asked; none when the words are blank.
  album::TextBox* text(std::string_view words, std::string_view font, std::string_view colour, double size, double x,
                       double y, double w, double h, std::string_view align = "center");
  // An `addWords` line.
  void words(std::string_view words, std::string_view colour, double size, double x, double y, double w, double h);
};

}  // namespace covers
