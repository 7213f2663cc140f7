/*
 * Checks how chosen photos are refitted into the space they span, how a whole photo sits in an
 * area, and how a spread's own margins and gaps are set and reset. Some tests post to the routes,
 * which also shows the status, undo labels and edit counts; others call the functions beneath
 * directly. Boxes are placed by hand as photo id, x, y, width and height in inches, so the
 * expected areas can be worked out on paper.
 */
#include "studio/edit/fit_space.h"

#include <gtest/gtest.h>

#include "album/cropshare.h"
#include "covers/cover_photos.h"
#include "spread/onepage.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"
#include "studio/layout_testing.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

using namespace layouttest;

// Fitted sides come from sums and divisions, so they are compared within 1e-9; boxes that must not
// move are compared with == instead.
void expectArea(const album::Area& got, const album::Area& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.width, want.width, 1e-9) << what;
  EXPECT_NEAR(got.height, want.height, 1e-9) << what;
}

// A cover and one plain spread (spread 1) holding photos 1 to 5 where the test puts them.
struct Fixture {
  Service svc;

  explicit Fixture(const std::vector<placed>& onSpread1) {
    album::Album a = albumOf({"cover", ""});
    // A box's photoId is an index into a.photos, so photos 2 to 5 are added in id order.
    for (int64_t i = 2; i < 6; ++i) a.photos.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
    a.spreads[1].boxes = boxesAt(onSpread1);
    svc.open(a);
  }
  session& sess() { return svc.s->sess; }
  // Refers into the open design, so a test can change the spread before a request. Take it again
  // after a request instead of holding on to it.
  album::Spread& spread(int64_t i) { return sess().design->spreads[static_cast<size_t>(i)]; }
  const album::PhotoBox& box(int64_t id) {
    for (const auto& b : spread(1).boxes)
      if (b.photoId == id) return b;
    // A box lost in a fit ends the test here, since there is nothing to refer to.
    throw std::runtime_error("no box");
  }
};

// The gaps 3.01 and -0.01 lie just outside the limits that the next test accepts. In the last case
// the gap itself is allowed, but three photos need two gaps, 6 inches, and the boxes span only
// 3.4, from x 1 to 4.4.
TEST(Fit, Refusals) {
  struct {
    std::string name;
    int64_t spread;
    std::string body;
    std::string error;
  } cases[] = {
      {"the cover", 0, R"({"photoIds": [0, 1]})",
       "the cover keeps its own photos: drop a photo onto one of them to swap it in"},
      {"one photo", 1, R"({"photoIds": [1]})", "select two photos or more to fit them"},
      {"a photo twice", 1, R"({"photoIds": [1, 1]})", "those photos aren't all on this spread"},
      {"a photo elsewhere", 1, R"({"photoIds": [1, 0]})", "those photos aren't all on this spread"},
      {"a gap too wide", 1, R"({"photoIds": [1, 2], "gap": 3.01})", "the gap must be between 0 and 3 inches"},
      {"a gap below 0", 1, R"({"photoIds": [1, 2], "gap": -0.01})", "the gap must be between 0 and 3 inches"},
      {"no room for the gap", 1, R"({"photoIds": [1, 2, 3], "gap": 3})", "those photos don't fit with that gap"},
  };
  for (const auto& c : cases) {
    // A third box on the page keeps the fit within the photos' own small area.
    Fixture f({{1, 1, 1, 1, 1}, {2, 2.2, 1, 1, 1}, {3, 3.4, 1, 1, 1}, {4, 1, 8, 2, 2}});
    // Taken before the request, because a refusal must leave the boxes exactly as they were.
    const auto before = f.spread(c.spread).boxes;
    Response res = f.svc.post("/api/spreads/" + std::to_string(c.spread) + "/fit", c.body);
    EXPECT_EQ(res.status, 400) << c.name;
    EXPECT_EQ(errorOf(res), c.error) << c.name;
    EXPECT_EQ(f.spread(c.spread).boxes, before) << c.name;
    EXPECT_EQ(f.svc.labels().size(), 1u) << c.name;  // the undo step stays
  }
}

TEST(Fit, GapsOfZeroAndThreeAreAccepted) {
  for (double gap : {0.0, 3.0}) {
    // The two boxes span 7 inches, so even a gap of 3 leaves room for both.
    Fixture f({{1, 1, 1, 4, 4}, {2, 6, 1, 2, 4}});
    EXPECT_TRUE(fillSpace(f.sess(), 1, {1, 2}, gap)) << gap;
    EXPECT_NEAR(f.box(2).area.x - (f.box(1).area.x + f.box(1).area.width), gap, 1e-9);
  }
}

TEST(Fit, BoxesAloneOnAPageFillItsContentAreaInProportion) {
  Fixture f({{1, 1, 1, 4, 4}, {2, 6, 1, 2, 4}, {3, 14, 1, 4, 4}});
  // Fills the options and marks one as shown, so that finding them cleared after the fit proves
  // something.
  optionsFor(f.sess(), 1);
  f.sess().optionShown[1] = 1;
  Response res = f.svc.post("/api/spreads/1/fit", R"({"photoIds": [1, 2]})");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spec spec = specFor(f.sess(), 1);
  const album::Area a = spread::PageAreaOf(spec, "left");
  // Photos 1 and 2 are alone on the left page, so they take its whole content area and not just
  // their own span. One gap comes off the width, and the rest is shared 4 to 2 as before, giving
  // the first 4/6.
  const double w1 = (a.width - spec.gap) * 4 / 6;
  expectArea(f.box(1).area, {a.x, a.y, w1, a.height}, "first");
  expectArea(f.box(2).area, {a.x + w1 + spec.gap, a.y, a.width - spec.gap - w1, a.height}, "second");
  // The crop has to be worked out anew for the box's new shape; 1.5 is the photo's own aspect.
  EXPECT_NEAR(f.box(1).crop, album::CropShare(1.5, w1 / a.height), 1e-9);
  EXPECT_EQ(f.box(3).area, (album::Area{14, 1, 4, 4}));
  EXPECT_EQ(f.spread(1).layoutName, "Custom");
  EXPECT_TRUE(f.sess().options[1].empty());
  EXPECT_EQ(f.sess().optionShown[1], 0);
  EXPECT_EQ(f.svc.labels().back(), "Fitted photos on spread 1");
}

TEST(Fit, AnOverlappingBoxIsTakenIn) {
  // Box 3 is not chosen but overlaps the space of 1 and 2, so it is fitted with them.
  Fixture f({{1, 1, 1, 4, 4}, {2, 6, 1, 4, 4}, {3, 4, 4.9, 3, 2}, {4, 1, 9, 2, 2}});
  // Box 3 starts at y 4.9 and the upper two end at 5. That overlap of 0.1 is shallow enough to cut
  // through, so box 3 becomes a row of its own. Together they span x 1 to 10 and y 1 to 6.9, the 9
  // by 5.9 expected below.
  ASSERT_TRUE(fillSpace(f.sess(), 1, {1, 2}, 0.2));
  EXPECT_EQ(f.box(3).area.width, 9);  // the row below the two
  // Box 4 overlaps nothing and stays put. Its presence also keeps the fit within the photos' own
  // space instead of the whole page.
  EXPECT_EQ(f.box(4).area, (album::Area{1, 9, 2, 2}));
  const album::Area all = around({f.box(1), f.box(2), f.box(3)});
  expectArea(all, {1, 1, 9, 5.9}, "the space they spanned");
}

TEST(Fit, EvenModeGivesEqualCellsWithThePresentGap) {
  // Gaps of 0.3 and 0.5: the upper median is 0.5. Box 4 stands apart on the page.
  Fixture f({{1, 1, 1, 2, 3}, {2, 3.3, 1, 1, 3}, {3, 4.8, 1, 3, 3}, {4, 1, 9, 2, 2}});
  Response res = f.svc.post("/api/spreads/1/fit", R"({"photoIds": [1, 2, 3], "even": true, "gap": 2})");
  ASSERT_EQ(res.status, 200) << res.body;
  // The three span x 1 to 7.8. Two gaps of 0.5 come off those 6.8 inches, leaving 5.8 for three
  // equal cells; the gap of 2 in the body is not used.
  const double w = (6.8 - 2 * 0.5) / 3;
  expectArea(f.box(1).area, {1, 1, w, 3}, "first");
  expectArea(f.box(2).area, {1 + w + 0.5, 1, w, 3}, "second");
  expectArea(f.box(3).area, {1 + 2 * (w + 0.5), 1, w, 3}, "third");
}

TEST(Fit, ABoxAcrossTheFoldFitsTheWholeSelectionAsOne) {
  Fixture f({{1, 2, 1, 4, 4}, {2, 10, 1, 4, 4}, {3, 18, 1, 3, 4}});
  ASSERT_TRUE(fillSpace(f.sess(), 1, {1, 2, 3}, 0.5));
  // Box 2 runs from x 10 to 14 over the fold, so the selection is not split by page. It keeps its
  // own bounds, x 2 to 21, which is 19 wide.
  expectArea(around({f.box(1), f.box(2), f.box(3)}), {2, 1, 19, 4}, "the bounding area");
}

TEST(Fit, CutsAndGaps) {
  // Level boxes with gaps of 0.3 (from 2 to 2.3) and 0.5 (from 4.3 to 4.8): three cells across,
  // one down.
  const auto row = boxesAt({{1, 0, 0, 2, 2}, {2, 2.3, 0, 2, 2}, {3, 4.8, 0, 2, 2}});
  EXPECT_EQ(cells(row, true), 3);
  EXPECT_EQ(cells(row, false), 1);
  EXPECT_NEAR(gapNow(row, 9), 0.5, 1e-9);  // the upper median of 0.3 and 0.5
  // A single box has no gap to measure, so the fallback passed in comes back.
  EXPECT_EQ(gapNow(boxesAt({{1, 0, 0, 2, 2}}), 0.17), 0.17);
  // The boxes stand 4 inches apart, but the answer stops at 3, the widest gap a fit accepts.
  EXPECT_EQ(gapNow(boxesAt({{1, 0, 0, 2, 2}, {2, 6, 0, 2, 2}}), 0), 3);

  // Equal clear gaps across and down: the cut across x wins.
  const auto square = boxesAt({{1, 0, 0, 2, 2}, {2, 2.5, 2.5, 2, 2}});
  boxCut c = cutBetween(square);
  ASSERT_TRUE(c.found);
  EXPECT_TRUE(c.acrossX);
  // Overlaps deeper than 0.15 inch both ways have no cut, and are stretched.
  const auto heaped = boxesAt({{1, 0, 0, 2, 2}, {2, 1, 1, 2, 2}});
  EXPECT_FALSE(cutBetween(heaped).found);
  // With no cut to make, the heap's 3 by 3 bounds are scaled onto 6 by 3. That doubles x and width
  // and leaves y and height, so the second box goes from 1, 1 and 2 by 2 to 2, 1 and 4 by 2. The
  // gap of 0.1 plays no part.
  const auto stretched = splitInto(heaped, false, {0, 0, 6, 3}, 0.1);
  expectArea(stretched[1].area, {2, 1, 4, 2}, "stretched");
  // Even shares fall back when the gaps leave no room.
  EXPECT_NEAR(firstShare(boxesAt({{1, 0, 0, 1, 1}}), boxesAt({{2, 2, 0, 1, 1}}), true, true, 1, 2), (1 - 2) / 2.0,
              1e-9);
}

// ---- boxes for whole photos ----

TEST(WholeIn, ShrinksTheAreaToThePhotoAndCentresIt) {
  photo::Photo p = photoAt(1, "/a.jpg");
  p.Aspect = 2;
  album::PhotoBox b = covers::wholeIn(p, 1, 1, 10, 10);
  // A 2:1 photo takes the full width of 10 and a height of 5. The 5 inches left over are split
  // above and below, so y is 1 + 2.5.
  expectArea(b.area, {1, 3.5, 10, 5}, "wide photo");
  EXPECT_EQ(b.crop, 0);
  EXPECT_EQ(b.photoId, 1);
  p.Aspect = 0.5;
  expectArea(covers::wholeIn(p, 0, 0, 10, 10).area, {2.5, 0, 5, 10}, "tall photo");

  album::PhotoBox templ;
  templ.photoId = 1;
  templ.zoom = 2;
  templ.shape = 1.2;
  templ.crop = 0.3;
  templ.mono = true;
  // The template passes on its look, here mono, but not its zoom, shape or crop, which would cut
  // into a photo meant to show whole.
  album::PhotoBox again = covers::wholeIn(p, 0, 0, 10, 10, templ);
  EXPECT_EQ(again.zoom, 0);
  EXPECT_EQ(again.shape, 0);
  EXPECT_EQ(again.crop, 0);
  EXPECT_TRUE(again.mono);

  p.Aspect = 0;  // unknown: the area as given
  expectArea(covers::wholeIn(p, 0, 0, 10, 4).area, {0, 0, 10, 4}, "unknown aspect");
}

// ---- the spread's own spacing ----

Response spacing(Fixture& f, const std::string& body) { return f.svc.post("/api/spreads/1/spacing", body); }

TEST(Spacing, ValuesAreClampedNeverRefused) {
  Fixture f({{1, 1, 1, 4, 4}, {2, 14, 1, 4, 4}});
  // Margins are held to 0 to 2 and gaps to 0 to 1, so 3 and 1.5 become 2 and 1, and the negative
  // values become 0.
  Response res = spacing(f, R"({"left": {"margin": 3, "gap": 1.5}, "right": {"margin": -1, "gap": -2}})");
  ASSERT_EQ(res.status, 200) << res.body;
  ASSERT_TRUE(f.spread(1).spacing);
  EXPECT_EQ(f.spread(1).spacing->left, (album::PageSpacing{.margin = 2, .gap = 1}));
  EXPECT_EQ(f.spread(1).spacing->right, (album::PageSpacing{.margin = 0, .gap = 0}));
  // A filled page has no margin, so the 0.5 sent with it is stored as 0.
  ASSERT_EQ(spacing(f, R"({"left": {"margin": 0.5, "gap": 0.2, "fill": true}})").status, 200);
  EXPECT_EQ(f.spread(1).spacing->left, (album::PageSpacing{.margin = 0, .gap = 0.2, .fill = true}));
  EXPECT_EQ(f.svc.labels().back(), "Space on spread 1");

  ASSERT_EQ(spacing(f, R"({"reset": true})").status, 200);
  EXPECT_FALSE(f.spread(1).spacing);
}

TEST(Spacing, ResetMovesTheBoxesBackToTheAlbumSpacing) {
  Fixture f({{1, 1, 1, 4, 4}, {2, 14, 1, 4, 4}});
  // The wide margin has to push the box in from x 1 first, or the move back out would show
  // nothing.
  ASSERT_EQ(spacing(f, R"({"left": {"margin": 1.5, "gap": 0.5}, "right": {"margin": 1.5, "gap": 0.5}})").status, 200);
  EXPECT_GE(f.spread(1).boxes[0].area.x, 1.5 - 1e-9);
  ASSERT_EQ(spacing(f, R"({"reset": true})").status, 200);
  EXPECT_FALSE(f.spread(1).spacing);
  EXPECT_LT(f.spread(1).boxes[0].area.x, 1.5 - 0.1);  // back out to the album's narrower margin
}

TEST(Spacing, DrawnFramesMoveWithTheBoxes) {
  const double m = album::NewSpec(12, 12, 2).margin;
  Fixture f({{1, m, m, 4, 4}});
  // The slot starts out equal to the box. Respacing must move both alike, or the drawn frame would
  // stay behind while its photo moves.
  f.spread(1).drawn = true;
  f.spread(1).slots = {album::Area{m, m, 4, 4}};
  ASSERT_EQ(spacing(f, R"({"left": {"margin": 2, "gap": 0.5}, "right": {"margin": 2, "gap": 0.5}})").status, 200);
  ASSERT_EQ(f.spread(1).slots.size(), 1u);
  EXPECT_NE(f.spread(1).slots[0], (album::Area{m, m, 4, 4}));
  EXPECT_EQ(f.spread(1).slots[0], f.spread(1).boxes[0].area);
}

TEST(Spacing, SwitchingAFillOffFreesTheShapesOnThatPage) {
  Fixture f({{1, 1, 1, 10, 10}, {2, 13, 1, 10, 10}});
  const album::PageSpacing edge{.margin = 0, .gap = 0.1, .fill = true};
  f.spread(1).spacing = album::Spacing{.left = edge, .right = edge};
  for (auto& b : f.spread(1).boxes) b.shape = 1;
  // The left side leaves out fill, which switches it off, while the right keeps it. Both boxes
  // were given shape 1, so only the left one may be freed to 0.
  ASSERT_EQ(spacing(f, R"({"left": {"margin": 0.5, "gap": 0.1}, "right": {"gap": 0.1, "fill": true}})").status, 200);
  const auto& left = f.box(1);
  EXPECT_EQ(left.shape, 0);
  EXPECT_GT(left.area.width / left.area.height, 1.3);  // from square towards the photo's 3:2
  EXPECT_EQ(f.box(2).shape, 1);
}

TEST(Spacing, RespacingForgetsThePageShufflesAndTheOptions) {
  Fixture f({{1, 1, 1, 4, 4}, {2, 14, 1, 4, 4}});
  optionsFor(f.sess(), 1);
  // An empty entry under a made-up key is enough, as the test only looks for it to be gone.
  f.sess().pageShuffles["0 left [0]"] = {};
  ASSERT_EQ(spacing(f, R"({"left": {"margin": 1}, "right": {"margin": 1}})").status, 200);
  EXPECT_TRUE(f.sess().pageShuffles.empty());
  EXPECT_TRUE(f.sess().options[1].empty());
}

TEST(Spacing, ContinuingCallsFallUnderOneUndoStep) {
  for (std::string route : {"spacing", "fit"}) {
    Fixture f({{1, 1, 1, 4, 4}, {2, 6, 1, 4, 4}});
    const int64_t edits = f.sess().edits;
    // The body is kept without its braces so that "continuing" can be added to it below.
    const std::string body = route == "fit" ? R"("photoIds": [1, 2], "gap": 0.3)" : R"("left": {"margin": 1})";
    ASSERT_EQ(f.svc.post("/api/spreads/1/" + route, "{" + body + "}").status, 200) << route;
    // With the first request that makes six: the edit count rises by 6, yet there is a single undo
    // label.
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(f.svc.post("/api/spreads/1/" + route, "{" + body + R"(, "continuing": true})").status, 200) << route;
    }
    EXPECT_EQ(f.svc.labels().size(), 1u) << route;
    EXPECT_EQ(f.sess().edits, edits + 6) << route;
  }
}

// Spreads 1 to 8 are the full ones, as the opening and closing do not count. The second is spread
// 2 and the fourth after it is 6. With four photos spread 6 is passed over, and no other takes its
// place.
TEST(Spacing, TheMixGivesEveryFourthFullSpreadFromTheSecondEdgeToEdge) {
  struct {
    std::string name;
    int64_t photosOnSixth;
    std::vector<size_t> edge;
  } cases[] = {
      {"eight full spreads", 1, {2, 6}},
      {"the sixth with four photos", 4, {2}},
  };
  for (const auto& c : cases) {
    album::Album a = albumOf({"opening", "", "", "", "", "", "", "", "", "closing"});
    // Adds photos 1 to 3 beside the one already there, making four; with photosOnSixth at 1 the
    // loop adds none.
    for (int64_t i = 1; i < c.photosOnSixth; ++i) a.spreads[6].boxes.push_back(boxOf(i, 13));
    session s = freshSession();
    s.startAlbum(a);
    someEdgeToEdge(s);
    const album::Spacing edge{.left = kEdgeToEdge, .right = kEdgeToEdge};
    for (size_t i = 0; i < a.spreads.size(); ++i) {
      const bool want = std::find(c.edge.begin(), c.edge.end(), i) != c.edge.end();
      EXPECT_EQ(s.design->spreads[i].spacing == edge, want) << c.name << " " << i;
      // The other spreads must have no spacing of their own at all, not merely one that differs
      // from edge to edge.
      if (!want) {
        EXPECT_FALSE(s.design->spreads[i].spacing) << c.name << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace studio
