/*
 * Turns a number of photos and a set of guidelines into a plan: how many photos to use, how many
 * spreads, how many photos on each, and notes that explain the choice. MakePlan runs the steps in
 * a fixed order, since each needs the result of the one before: photos wanted, then spreads, then
 * the range per spread, then the check that they fit. The helpers share one Plan, adding notes to
 * it and clearing CanBuild when the numbers cannot work. A problem note carries fixes, each a
 * complete copy of the guidelines with a range changed, ready to be planned again.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "guide/guide.h"

namespace guide {
namespace {

// ceil(a / b) for a ≥ 0 and b ≥ 1.
int64_t ceilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The message and the fixes are taken by value and moved into the note, so callers can pass
// temporaries without a further copy.
void addNote(Plan& plan, std::string_view kind, std::string message, std::vector<Fix> fixes = {}) {
  plan.Notes.push_back(Note{NoteKind(kind), std::move(message), std::move(fixes)});
}

}  // namespace

// Adds a plain "s" for every count but 1, so 0 reads "0 spreads". It suits nouns with a regular
// plural only.
std::string counted(int64_t n, std::string_view noun) {
  return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
}

std::string pagesText(int64_t spreads) { return fmt::format("{} ({} pages)", counted(spreads, "spread"), 2 * spreads); }

// The test for fewer comes first, so using 1 of 3 reads "using the best 1 of 3" and the singular
// is kept for a lone photo that is used.
std::string photosText(int64_t used, int64_t available) {
  if (used < available) return fmt::format("using the best {} of {}", used, available);
  if (available == 1) return "using the 1 photo";
  return fmt::format("using all {} photos", available);
}

// For 100 photos on 10 spreads of at most 8: needed is 13, each is 10 and more is 3, so the text
// says 80 of 100 fit and asks for 3 more spreads.
std::string wontFit(int64_t photos, int64_t spreads, int64_t most, std::string_view sizeName) {
  int64_t needed = ceilDiv(photos, std::max<int64_t>(1, most));
  int64_t each = ceilDiv(photos, std::max<int64_t>(1, spreads));
  int64_t more = needed - spreads;
  std::string m = fmt::format(
      "Not all your photos fit: {} with at most {} on each hold {} of your {} photos. Add at least {} more {} ({} in all)",
      counted(spreads, "spread"), most, spreads * most, photos, more, more == 1 ? "spread" : "spreads", needed);
  // The same test as in fixesForTooMany, so the sentence mentions a fuller spread exactly when
  // that fix is offered. Change both together.
  if (mostFor(sizeName) >= each) m += fmt::format(", or allow up to {} on a spread", each);
  return m + ".";
}

// A fix of 0 means that way out does not exist, and the closing sentence is chosen by which of the
// two remain. The caller passes fewest as at least 1.
std::string notEnough(int64_t photos, int64_t spreads, int64_t fewest, int64_t spreadFix, int64_t perSpreadFix) {
  std::string m = fewest == 1 ? fmt::format("{} for {}: every spread needs a photo.", counted(photos, "photo"),
                                            counted(spreads, "spread"))
                              : fmt::format("{} with at least {} on each need {} photos, and you have {}.",
                                            counted(spreads, "spread"), fewest, spreads * fewest, photos);
  if (spreadFix > 0 && perSpreadFix > 0) {
    m += fmt::format(" Make it {}, or allow as few as {} on a spread.", counted(spreadFix, "spread"), perSpreadFix);
  } else if (spreadFix > 0) {
    m += fmt::format(" Make it {}.", counted(spreadFix, "spread"));
  } else if (perSpreadFix > 0) {
    m += fmt::format(" Allow as few as {} on a spread.", perSpreadFix);
  } else {
    m += " Let Tessavine choose the spreads and how many go on each.";
  }
  return m;
}

std::vector<Fix> fixesForTooMany(int64_t photos, int64_t spreads, int64_t most, const Guidelines& g) {
  std::vector<Fix> fixes;
  int64_t needed = ceilDiv(photos, std::max<int64_t>(1, most));
  Guidelines more = g;
  more.Spreads = story::Range{needed, needed};
  // Equal ends make the range fixed, so spreadsFor returns this number as it stands instead of
  // suggesting another.
  fixes.push_back(Fix{"Make it " + counted(needed, "spread"), more});
  int64_t each = ceilDiv(photos, std::max<int64_t>(1, spreads));
  if (mostFor(g.SizeName) >= each) {
    Guidelines fuller = g;
    // The upper end rises to what the photos need, and the lower end is held between 1 and that
    // number, so an unset lower end of 0 becomes 1.
    fuller.PhotosPerSpread = story::Range{std::max<int64_t>(1, std::min(g.PhotosPerSpread.Min, each)), each};
    fixes.push_back(Fix{fmt::format("Up to {} on a spread", each), fuller});
  }
  return fixes;
}

// Takes the same two numbers as notEnough, with 0 for a fix that does not work, so the fixes match
// the sentence shown above them.
std::vector<Fix> fixesForTooFew(int64_t spreadFix, int64_t perSpreadFix, const Guidelines& g) {
  std::vector<Fix> fixes;
  if (spreadFix > 0) {
    Guidelines fewer = g;
    fewer.Spreads = story::Range{spreadFix, spreadFix};
    fixes.push_back(Fix{"Make it " + counted(spreadFix, "spread"), fewer});
  }
  if (perSpreadFix > 0) {
    Guidelines sparser = g;
    // An open upper end stays open: closing it at the new lower end would offer a fix that
    // leaves too many photos whenever the spreads do not divide them evenly.
    int64_t most = g.PhotosPerSpread.Max <= 0 ? 0 : std::max(perSpreadFix, g.PhotosPerSpread.Max);
    sparser.PhotosPerSpread = story::Range{perSpreadFix, most};
    fixes.push_back(Fix{fmt::format("At least {} on a spread", perSpreadFix), sparser});
  }
  // Neither change works alone, so both ranges are reset: 0..0 lets perSpreadFor work out the
  // range, and 20..40 leaves spreadsFor free to choose.
  if (fixes.empty()) {
    Guidelines free = g;
    free.PhotosPerSpread = story::Range{0, 0};
    free.Spreads = story::Range{20, 40};
    fixes.push_back(Fix{"Let Tessavine choose", free});
  }
  return fixes;
}

// Asking for more than there are is a warning and not a problem: all are used and planning goes
// on. An upper end of 0 sets no limit, so a range of 80..0 with 200 photos uses all 200.
int64_t photosWanted(Plan& plan, int64_t available, const Guidelines& g) {
  const story::Range& use = g.PhotosToUse;
  if (!use.IsSet()) return available;
  if (available < use.Min) {
    addNote(plan, NoteWarning,
            fmt::format("You asked for {} photos but added {}, so we'll use all {}.", use.Min, available, available));
    return available;
  }
  return use.Max > 0 && use.Max < available ? use.Max : available;
}

int64_t spreadsFor(int64_t wanted, const Guidelines& g) {
  if (g.Spreads.IsFixed()) return g.Spreads.Min;
  int64_t suggested = g.Spreads.Clamp(SuggestSpreads(wanted, g.SizeName));
  // Caps the spreads at what the fewest per spread allows, even below the lower end of g.Spreads.
  // With 40 photos, at least 5 each and 20..40 spreads, the suggestion is clamped to 20 but the
  // limit is 8, so 8 is returned.
  int64_t limit = std::max<int64_t>(1, wanted / std::max<int64_t>(1, g.PhotosPerSpread.Min));
  return std::min(suggested, limit);
}

// A range that was asked for is used unchanged. Otherwise it is spread around the average e: 100
// photos on 22 spreads give e = 4.55, a fewest of floor(1.59) = 1 and a most of ceil(8.18) = 9.
story::Range perSpreadFor(int64_t wanted, int64_t spreads, const Guidelines& g) {
  if (g.PhotosPerSpread.IsSet()) return g.PhotosPerSpread;
  double e = static_cast<double>(wanted) / static_cast<double>(std::max<int64_t>(1, spreads));
  auto up = [](double x) { return static_cast<int64_t>(std::ceil(x)); };
  int64_t fewest = std::max<int64_t>(1, static_cast<int64_t>(std::floor(0.35 * e)));
  // The page size caps the upper end, but the outer max keeps it at ceil(e) or more, so a range
  // worked out here never leads to too many photos.
  int64_t most = std::max(up(e), std::min(mostFor(g.SizeName), std::max(up(e) + 1, up(1.8 * e))));
  return story::Range{fewest, most};
}

void tooManyPhotos(Plan& plan, int64_t wanted, int64_t spreads, int64_t most, const Guidelines& g) {
  addNote(plan, NoteProblem, wontFit(wanted, spreads, most, g.SizeName), fixesForTooMany(wanted, spreads, most, g));
  plan.CanBuild = false;
}

void tooFewPhotos(Plan& plan, int64_t wanted, int64_t spreads, int64_t fewest, const Guidelines& g) {
  int64_t f = std::max<int64_t>(1, fewest);
  int64_t spreadFix = wanted / f;
  // Fewer spreads must still hold all the photos. With 7 photos at 4..5 each, 7 / 4 gives 1
  // spread, which holds 5, so this fix is dropped. An upper end of 0 has no such limit.
  if (spreadFix < 1 || (g.PhotosPerSpread.Max != 0 && g.PhotosPerSpread.Max * spreadFix < wanted)) spreadFix = 0;
  int64_t perSpreadFix = wanted / std::max<int64_t>(1, spreads);
  if (perSpreadFix < 1 || perSpreadFix >= f) perSpreadFix = 0;
  addNote(plan, NoteProblem, notEnough(wanted, spreads, f, spreadFix, perSpreadFix),
          fixesForTooFew(spreadFix, perSpreadFix, g));
  plan.CanBuild = false;
}

// The numbers are stored before the checks, so a plan that cannot be built still shows what was
// tried.
void fitPhotosToSpreads(Plan& plan, int64_t wanted, int64_t spreads, story::Range perSpread, const Guidelines& g) {
  plan.PhotosToUse = wanted;
  plan.Spreads = spreads;
  plan.PhotosPerSpread = perSpread;
  // An upper end of 0 or below is no upper end: such a range never holds too many photos and
  // is never nearly full.
  const bool open = perSpread.Max <= 0;
  if (!open && wanted > spreads * perSpread.Max) {
    tooManyPhotos(plan, wanted, spreads, perSpread.Max, g);
  } else if (wanted < spreads * perSpread.Min) {
    tooFewPhotos(plan, wanted, spreads, perSpread.Min, g);
  } else if (g.PhotosPerSpread.IsSet() && spreads > 1 && !open &&
             static_cast<double>(wanted) > 0.9 * static_cast<double>(spreads * perSpread.Max)) {
    int64_t each = rounded(static_cast<double>(wanted) / static_cast<double>(spreads));
    addNote(plan, NoteWarning,
            fmt::format("Every spread will be nearly full: about {} on each. Add spreads if you'd like some to hold "
                        "fewer.",
                        counted(each, "photo")));
  }
}

void describeChoice(Plan& plan, int64_t available) {
  if (!plan.CanBuild) return;
  int64_t spreads = std::max<int64_t>(1, plan.Spreads);
  int64_t each = rounded(static_cast<double>(plan.PhotosToUse) / static_cast<double>(spreads));
  addNote(plan, NoteInfo,
          fmt::format("{}, about {} each, {}.", pagesText(plan.Spreads), counted(each, "photo"),
                      photosText(plan.PhotosToUse, available)));
}

Plan MakePlan(int64_t photosAvailable, const Guidelines& guidelines) {
  Plan plan;
  plan.PhotosAvailable = photosAvailable;
  plan.CanBuild = true;
  if (photosAvailable <= 0) {
    addNote(plan, NoteProblem, "There are no photos yet. Add a folder of photos to start.");
    plan.CanBuild = false;
    return plan;
  }
  // The helpers below rely on tidied ranges, and the fixes are copied from this g, so they carry
  // the tidied ranges and not the ones passed in.
  const Guidelines g = tidy(guidelines);
  int64_t wanted = photosWanted(plan, photosAvailable, g);
  int64_t spreads = spreadsFor(wanted, g);
  story::Range perSpread = perSpreadFor(wanted, spreads, g);
  fitPhotosToSpreads(plan, wanted, spreads, perSpread, g);
  // Comes last, so the summary follows any warning, and it adds nothing once a problem has cleared
  // CanBuild.
  describeChoice(plan, photosAvailable);
  return plan;
}

}  // namespace guide
