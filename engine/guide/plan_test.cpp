/*
 * Checks MakePlan from the outside: the counts, the exact wording of the notes, and the fixes they
 * offer. The main table runs through plans that build, plans that warn and each kind of problem.
 * Fixes are then fed back into MakePlan, which proves that following one solves the problem it was
 * offered for. The other tests cover a range per spread without an upper end and the JSON form of
 * a plan.
 */
#include <gtest/gtest.h>

#include "guide/guide.h"

namespace guide {
namespace {

// The values are matched by position: size, photos to use, photos per spread, spreads, borders,
// frames. Three of them are ranges of the same type, so a swap would compile.
Guidelines wish(story::Range use, story::Range perSpread, story::Range spreads) {
  return Guidelines{"12x12", use, perSpread, spreads, "", ""};
}

// A note as one line: kind, message, and each fix with the ranges it changes to.
std::vector<std::string> lines(const Plan& p) {
  std::vector<std::string> out;
  for (const Note& n : p.Notes) {
    out.push_back(n.Kind + ": " + n.Message);
    for (const Fix& f : n.Fixes) {
      // Shows the ranges of a fix, not just its label, so a fix with the right words but the wrong
      // numbers fails too.
      out.push_back(fmt::format("  fix {}: per spread {}..{}, spreads {}..{}", f.Label, f.Guidelines.PhotosPerSpread.Min,
                                f.Guidelines.PhotosPerSpread.Max, f.Guidelines.Spreads.Min, f.Guidelines.Spreads.Max));
    }
  }
  return out;
}

TEST(Plan, CountsNotesAndFixes) {
  // The fields after g are the expected values. The notes are compared as a whole list, so their
  // order and number matter, with each fix on its own line below its note.
  struct Case {
    int64_t photos;
    Guidelines g;
    int64_t use, spreads;
    story::Range perSpread;
    bool canBuild;
    std::vector<std::string> notes;
  };
  // An empty range is 0..0, which counts as unset and leaves the choice to the planner.
  const story::Range any{}, usual{20, 40};
  // With 20..40 spreads a small set still gets fewer: 1 photo is first clamped to 20 spreads, then
  // limited to 1. With 50 photos the suggestion of 11 is raised to 20, and the average of 2.5 is
  // shown as 3. When 200 photos are cut to 120, the spreads follow the 120: 120 / 4.5 = 26.7 gives
  // 27. The row with 2 spreads for 100 photos has one fix, because 50 on a spread is past the 20
  // that a 12x12 page takes.
  const Case cases[] = {
      {0, wish(any, any, usual), 0, 0, {}, false,
       {"problem: There are no photos yet. Add a folder of photos to start."}},
      {100, wish(any, any, usual), 100, 22, {1, 9}, true,
       {"info: 22 spreads (44 pages), about 5 photos each, using all 100 photos."}},
      // 7.5 photos a spread rounds up.
      {300, wish(any, any, usual), 300, 40, {2, 14}, true,
       {"info: 40 spreads (80 pages), about 8 photos each, using all 300 photos."}},
      {1, wish(any, any, usual), 1, 1, {1, 2}, true, {"info: 1 spread (2 pages), about 1 photo each, using the 1 photo."}},
      {200, wish({100, 120}, any, usual), 120, 27, {1, 8}, true,
       {"info: 27 spreads (54 pages), about 4 photos each, using the best 120 of 200."}},
      {50, wish({80, 90}, any, usual), 50, 20, {1, 5}, true,
       {"warning: You asked for 80 photos but added 50, so we'll use all 50.",
        "info: 20 spreads (40 pages), about 3 photos each, using all 50 photos."}},
      {100, wish(any, {6, 8}, {10, 10}), 100, 10, {6, 8}, false,
       {"problem: Not all your photos fit: 10 spreads with at most 8 on each hold 80 of your 100 photos. Add at least "
        "3 more spreads (13 in all), or allow up to 10 on a spread.",
        "  fix Make it 13 spreads: per spread 6..8, spreads 13..13",
        "  fix Up to 10 on a spread: per spread 6..10, spreads 10..10"}},
      // One spread short: the singular.
      {45, wish(any, {1, 2}, {22, 22}), 45, 22, {1, 2}, false,
       {"problem: Not all your photos fit: 22 spreads with at most 2 on each hold 44 of your 45 photos. Add at least "
        "1 more spread (23 in all), or allow up to 3 on a spread.",
        "  fix Make it 23 spreads: per spread 1..2, spreads 23..23",
        "  fix Up to 3 on a spread: per spread 1..3, spreads 22..22"}},
      {100, wish(any, {1, 4}, {2, 2}), 100, 2, {1, 4}, false,
       {"problem: Not all your photos fit: 2 spreads with at most 4 on each hold 8 of your 100 photos. Add at least "
        "23 more spreads (25 in all).",
        "  fix Make it 25 spreads: per spread 1..4, spreads 25..25"}},
      {10, wish(any, any, {30, 30}), 10, 30, {1, 2}, false,
       {"problem: 10 photos for 30 spreads: every spread needs a photo. Make it 10 spreads.",
        "  fix Make it 10 spreads: per spread 0..0, spreads 10..10"}},
      {30, wish(any, {4, 6}, {10, 10}), 30, 10, {4, 6}, false,
       {"problem: 10 spreads with at least 4 on each need 40 photos, and you have 30. Make it 7 spreads, or allow as "
        "few as 3 on a spread.",
        "  fix Make it 7 spreads: per spread 4..6, spreads 7..7",
        "  fix At least 3 on a spread: per spread 3..6, spreads 10..10"}},
      // 7 photos at 4 or 5 a spread: one spread is too few for 5 at most, so only fewer per spread helps.
      {7, wish(any, {4, 5}, {2, 2}), 7, 2, {4, 5}, false,
       {"problem: 2 spreads with at least 4 on each need 8 photos, and you have 7. Allow as few as 3 on a spread.",
        "  fix At least 3 on a spread: per spread 3..5, spreads 2..2"}},
      // 3 photos at exactly 2 a spread on 4 spreads: neither fewer spreads nor fewer a spread works.
      {3, wish(any, {2, 2}, {4, 4}), 3, 4, {2, 2}, false,
       {"problem: 4 spreads with at least 2 on each need 8 photos, and you have 3. Let Tessavine choose the spreads and "
        "how many go on each.",
        "  fix Let Tessavine choose: per spread 0..0, spreads 20..40"}},
      {60, wish(any, {3, 4}, {20, 20}), 60, 20, {3, 4}, true,
       {"info: 20 spreads (40 pages), about 3 photos each, using all 60 photos."}},
      {75, wish(any, {3, 4}, {20, 20}), 75, 20, {3, 4}, true,
       {"warning: Every spread will be nearly full: about 4 photos on each. Add spreads if you'd like some to hold "
        "fewer.",
        "info: 20 spreads (40 pages), about 4 photos each, using all 75 photos."}},
      // The spreads limited by the fewest a spread takes, with no upper end.
      {40, wish(any, {5, 0}, usual), 40, 8, {5, 0}, true,
       {"info: 8 spreads (16 pages), about 5 photos each, using all 40 photos."}},
  };
  for (const auto& c : cases) {
    // Adds the photos and the guidelines to any failure below, since the rows carry no name of
    // their own.
    SCOPED_TRACE(fmt::format("{} photos, {}", c.photos, core::json::dump(ToJSON(c.g))));
    Plan p = MakePlan(c.photos, c.g);
    EXPECT_EQ(p.PhotosAvailable, c.photos);
    EXPECT_EQ(p.PhotosToUse, c.use);
    EXPECT_EQ(p.Spreads, c.spreads);
    // This is the range the plan worked with. It can differ from the guidelines, where an unset
    // 0..0 stays 0..0 even in the fixes.
    EXPECT_EQ(p.PhotosPerSpread, c.perSpread);
    EXPECT_EQ(p.CanBuild, c.canBuild);
    EXPECT_EQ(lines(p), c.notes);
    // Every fix offered for a problem leads to a plan that builds.
    for (const Note& n : p.Notes) {
      // Plans again with the same number of photos. A fix that merely traded one problem for
      // another, such as too few photos for too many, would fail here.
      for (const Fix& f : n.Fixes) EXPECT_TRUE(MakePlan(c.photos, f.Guidelines).CanBuild) << f.Label;
    }
  }
}

// A lower end with an open upper end bounds the spreads from below only: it neither reports too
// many photos nor offers a fix that closes the range.
TEST(Plan, OpenUpperEndPerSpreadHoldsAnyNumber) {
  // 100 / 4.5 suggests 22 spreads, and at least 3 on each would allow up to 33, so 22 stands.
  // Taking the upper end of 0 as a real limit would report that no photos fit.
  Plan roomy = MakePlan(100, wish({}, {3, 0}, {20, 40}));
  EXPECT_TRUE(roomy.CanBuild) << core::json::dump(ToJSON(roomy));
  EXPECT_EQ(roomy.Spreads, 22);
  EXPECT_EQ(roomy.PhotosPerSpread, (story::Range{3, 0}));

  // 10 spreads of at least 4 need 40 photos. 35 / 4 gives 8 spreads and 35 / 10 gives 3 on each,
  // and both fixes keep the upper end at 0.
  Plan few = MakePlan(35, wish({}, {4, 0}, {10, 10}));
  // An ASSERT, because the loop at the end reads Notes[0], which is the problem note.
  ASSERT_FALSE(few.CanBuild);
  EXPECT_EQ(lines(few), (std::vector<std::string>{
                            "problem: 10 spreads with at least 4 on each need 40 photos, and you have 35. Make it 8 "
                            "spreads, or allow as few as 3 on a spread.",
                            "  fix Make it 8 spreads: per spread 4..0, spreads 8..8",
                            "  fix At least 3 on a spread: per spread 3..0, spreads 10..10"}));
  // If the second fix closed its range to 3..3, 10 spreads would hold 30 of the 35 photos and this
  // check would fail.
  for (const Fix& f : few.Notes[0].Fixes) EXPECT_TRUE(MakePlan(35, f.Guidelines).CanBuild) << f.Label;
}

TEST(Plan, JSONKeepsFieldOrderAndLeavesOutEmptyFixes) {
  // 10 photos on 30 spreads give one problem with one fix. The plan shows the range 1..2 that was
  // worked out, while the guidelines inside the fix keep 0..0.
  Plan p = MakePlan(10, wish({}, {}, {30, 30}));
  EXPECT_EQ(core::json::dump(ToJSON(p)),
            R"({"photosAvailable":10,"photosToUse":10,"spreads":30,"photosPerSpread":{"min":1,"max":2},)"
            R"("notes":[{"kind":"problem","message":"10 photos for 30 spreads: every spread needs a photo. Make it 10 spreads.",)"
            R"("fixes":[{"label":"Make it 10 spreads","guidelines":{"sizeName":"12x12","photosToUse":{"min":0,"max":0},)"
            R"("photosPerSpread":{"min":0,"max":0},"spreads":{"min":10,"max":10}}}]}],"canBuild":false})");
  // Without photos MakePlan returns before it reads the guidelines, so empty ones will do. The
  // note has no fixes, and the key is then left out instead of written as an empty list.
  EXPECT_EQ(core::json::dump(ToJSON(MakePlan(0, {}))),
            R"({"photosAvailable":0,"photosToUse":0,"spreads":0,"photosPerSpread":{"min":0,"max":0},)"
            R"("notes":[{"kind":"problem","message":"There are no photos yet. Add a folder of photos to start."}],"canBuild":false})");
}

}  // namespace
}  // namespace guide
