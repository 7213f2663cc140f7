#pragma once
// What the photographer wants of an album, turned into numbers the album builder can use and
// sentences the photographer reads. Pure computation on values: nothing here keeps state.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "story/range.h"

namespace guide {

// The photographer's wishes for one album.
// SizeName as read by album::SpecFromSizeName, such as "12x12"; Spreads without the cover;
// Borders "", "edge" or "mix"; Frames "" or "even".
#define GUIDE_GUIDELINES_FIELDS(F)                           \
  F(std::string, SizeName, kept, "sizeName")                 \
  F(story::Range, PhotosToUse, kept, "photosToUse")          \
  F(story::Range, PhotosPerSpread, kept, "photosPerSpread")  \
  F(story::Range, Spreads, kept, "spreads")                  \
  F(std::string, Borders, omit, "borders")                   \
  F(std::string, Frames, omit, "frames")
struct Guidelines {
  TV_DECLARE_FIELDS(GUIDE_GUIDELINES_FIELDS)

  bool operator==(const Guidelines&) const = default;
};
TV_WALK_FIELDS(Guidelines, GUIDE_GUIDELINES_FIELDS)

// The guidelines made sound for planning: ends below 0 dropped, swapped ends put right, an
// unset spread count given the usual 20 to 40.
Guidelines tidy(Guidelines g);

// One page of the size in inches; 12 × 12 when the name cannot be read.
std::pair<double, double> pageOf(std::string_view sizeName);
// The comfortable number of photos on one spread of the size.
double comfortableFor(std::string_view sizeName);
// The most photos one spread of the size can take.
int64_t mostFor(std::string_view sizeName);
// The spread count that gives every spread a comfortable number of photos; at least 1.
int64_t SuggestSpreads(int64_t photos, std::string_view sizeName);

// Half away from zero, as every number shown to the photographer is rounded.
int64_t rounded(double x);

// ---- The plan ----

using NoteKind = std::string;
inline constexpr std::string_view NoteProblem = "problem";
inline constexpr std::string_view NoteWarning = "warning";
inline constexpr std::string_view NoteInfo = "info";

// A ready-made answer to a problem: guidelines that replace the photographer's when chosen.
#define GUIDE_FIX_FIELDS(F)          \
  F(std::string, Label, kept, "label") \
  F(guide::Guidelines, Guidelines, kept, "guidelines")
struct Fix {
  TV_DECLARE_FIELDS(GUIDE_FIX_FIELDS)
  bool operator==(const Fix&) const = default;
};
TV_WALK_FIELDS(Fix, GUIDE_FIX_FIELDS)

#define GUIDE_NOTE_FIELDS(F)               \
  F(NoteKind, Kind, kept, "kind")          \
  F(std::string, Message, kept, "message") \
  F(std::vector<Fix>, Fixes, omit, "fixes")
struct Note {
  TV_DECLARE_FIELDS(GUIDE_NOTE_FIELDS)
  bool operator==(const Note&) const = default;
};
TV_WALK_FIELDS(Note, GUIDE_NOTE_FIELDS)

// Notes in the order they were added.
#define GUIDE_PLAN_FIELDS(F)                                 \
  F(int64_t, PhotosAvailable, kept, "photosAvailable")       \
  F(int64_t, PhotosToUse, kept, "photosToUse")               \
  F(int64_t, Spreads, kept, "spreads")                       \
  F(story::Range, PhotosPerSpread, kept, "photosPerSpread")  \
  F(std::vector<Note>, Notes, kept, "notes")                 \
  F(bool, CanBuild, kept, "canBuild")
struct Plan {
  TV_DECLARE_FIELDS(GUIDE_PLAN_FIELDS)
  bool operator==(const Plan&) const = default;
};
TV_WALK_FIELDS(Plan, GUIDE_PLAN_FIELDS)

// How many photos the album uses, how many spreads it has and how many photos a spread may
// hold, with the notes that explain it. Never fails: a plan that cannot be built carries a
// problem note and CanBuild false.
Plan MakePlan(int64_t photosAvailable, const Guidelines& guidelines);

// Steps of MakePlan, on tidied guidelines.
int64_t photosWanted(Plan& plan, int64_t available, const Guidelines& g);
int64_t spreadsFor(int64_t wanted, const Guidelines& g);
story::Range perSpreadFor(int64_t wanted, int64_t spreads, const Guidelines& g);
void fitPhotosToSpreads(Plan& plan, int64_t wanted, int64_t spreads, story::Range perSpread, const Guidelines& g);
void tooManyPhotos(Plan& plan, int64_t wanted, int64_t spreads, int64_t most, const Guidelines& g);
void tooFewPhotos(Plan& plan, int64_t wanted, int64_t spreads, int64_t fewest, const Guidelines& g);
void describeChoice(Plan& plan, int64_t available);

// Counted words and phrases.
std::string counted(int64_t n, std::string_view noun);  // "1 spread", "2 spreads"
std::string pagesText(int64_t spreads);                  // "22 spreads (44 pages)"
std::string photosText(int64_t used, int64_t available);
std::string wontFit(int64_t photos, int64_t spreads, int64_t most, std::string_view sizeName);
std::string notEnough(int64_t photos, int64_t spreads, int64_t fewest, int64_t spreadFix, int64_t perSpreadFix);
std::vector<Fix> fixesForTooMany(int64_t photos, int64_t spreads, int64_t most, const Guidelines& g);
std::vector<Fix> fixesForTooFew(int64_t spreadFix, int64_t perSpreadFix, const Guidelines& g);

// ---- Advice and recommendation ----

// Spreads at least 1; Level "good", "wontfit", "crowded" or "sparse"; a suggestion of 0 is none.
#define GUIDE_ADVICE_FIELDS(F)                          \
  F(int64_t, Photos, kept, "photos")                    \
  F(int64_t, Spreads, kept, "spreads")                  \
  F(double, PerSpread, kept, "perSpread")               \
  F(std::string, Level, kept, "level")                  \
  F(std::string, Message, kept, "message")              \
  F(int64_t, SuggestSpread, omit, "suggestSpreads")     \
  F(int64_t, SuggestMost, omit, "suggestMost")
struct Advice {
  TV_DECLARE_FIELDS(GUIDE_ADVICE_FIELDS)
  bool operator==(const Advice&) const = default;
};
TV_WALK_FIELDS(Advice, GUIDE_ADVICE_FIELDS)

#define GUIDE_RECOMMENDATION_FIELDS(F)                   \
  F(guide::Guidelines, Guidelines, kept, "guidelines")   \
  F(std::string, Summary, kept, "summary")               \
  F(std::string, Reason, kept, "reason")
struct Recommendation {
  TV_DECLARE_FIELDS(GUIDE_RECOMMENDATION_FIELDS)
  bool operator==(const Recommendation&) const = default;
};
TV_WALK_FIELDS(Recommendation, GUIDE_RECOMMENDATION_FIELDS)

// Judges a pairing of photos and spreads before any album exists; fewest and most are 0 when
// not wanted.
Advice Advise(int64_t photos, int64_t spreads, std::string_view sizeName, int64_t fewest, int64_t most);
// The guidelines a freshly read shoot starts with.
Recommendation Recommend(int64_t photos, std::string_view sizeName);
std::string summary(int64_t spreads, int64_t each, int64_t photos);
std::string reason(int64_t each);

// ---- JSON ----

core::json::Value ToJSON(const story::Range& r);
core::json::Value ToJSON(const Guidelines& g);
core::json::Value ToJSON(const Fix& f);
core::json::Value ToJSON(const Note& n);
core::json::Value ToJSON(const Plan& p);
core::json::Value ToJSON(const Advice& a);
core::json::Value ToJSON(const Recommendation& r);

// Reading tolerates missing members and nulls and ignores unknown ones; a member of the wrong
// type is an error naming it.
core::Result<story::Range> RangeFromJSON(const core::json::Value& v);
core::Result<Guidelines> GuidelinesFromJSON(const core::json::Value& v);
core::Result<Recommendation> RecommendationFromJSON(const core::json::Value& v);

}  // namespace guide
