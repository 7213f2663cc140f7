/*
 * Drives the album-wide settings mostly through their routes: a test opens a small album in a
 * Service, posts a JSON body, then compares the stored album, the answer and the undo labels. Two
 * tests call the crop helpers showWholePhotos and hidesPartOfAPhoto directly, because their limits
 * are easier to pin down on hand-made boxes. Albums come from albumOf, whose photos are 3:2, and
 * the cover is expected to keep its layout throughout.
 */
#include <gtest/gtest.h>

#include "studio/open_album_testing.h"
#include "studio/plan_build.h"

namespace studio {
namespace {

using namespace albumtest;

std::vector<std::string> coverAnd(int plain) {
  // resize fills the added places with empty strings, the kind of an ordinary spread. coverAnd(21)
  // gives 22 spreads, and the rule warnings count 21 because the cover is left out.
  std::vector<std::string> kinds{"cover"};
  kinds.resize(static_cast<size_t>(plain) + 1);
  return kinds;
}

TEST(AlbumSettings, FramesValues) {
  struct Case {
    const char* before;
    const char* asked;
    const char* frames;
    double maxCrop;
  } cases[] = {
      {"", "even", "even", 0.2},
      {"even", "Even", "", 0},  // any value but the exact word means whole photos
      {"even", "wood", "", 0},
      {"even", "", "", 0},
      {"", "EVEN", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.asked);
    Service svc;
    album::Album a = albumOf({"", ""});
    a.spec.frames = c.before;
    // The crop limit starts in step with the frames. Starting at 0.2 lets the "wood" and empty
    // cases prove that leaving even frames also clears the limit to 0.
    a.spec.maxCrop = std::string(c.before) == "even" ? 0.2 : 0;
    svc.open(a);
    Response res = svc.post("/api/album/frames", std::string(R"({"frames": ")") + c.asked + "\"}");
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(svc.albumNow().spec.frames, c.frames);
    EXPECT_EQ(svc.albumNow().spec.maxCrop, c.maxCrop);
    // Exactly one label shows that a request makes one undo step, named by the route's
    // registration.
    EXPECT_EQ(svc.labels(), std::vector<std::string>{"Frames for the whole album"});
  }
}

TEST(AlbumSettings, EvenFramesAgainChangeNothingButLeaveAStep) {
  Service svc;
  album::Album a = albumOf({"", ""});
  // The album already has what the request asks for, so boxes and spec must come back equal. The
  // step still appears, because the handler calls remember before it applies the value.
  a.spec.frames = "even";
  a.spec.maxCrop = 0.2;
  svc.open(a);
  ASSERT_EQ(svc.post("/api/album/frames", R"({"frames": "even"})").status, 200);
  album::Album now = svc.albumNow();
  for (size_t i = 0; i < a.spreads.size(); ++i) EXPECT_EQ(now.spreads[i].boxes, a.spreads[i].boxes);
  EXPECT_EQ(now.spec, a.spec);
  EXPECT_EQ(svc.labels().size(), 1u);
}

TEST(AlbumSettings, FramesLayOutAgainOnlySpreadsThatFollowTheAlbum) {
  Service svc;
  album::Album a = albumOf({"cover", "", "", "", ""});
  // "Custom" and "Polaroids" spreads must keep their boxes when the frames change. "Right page
  // feature" is laid out again and loses that name, as the new layout no longer matches it.
  a.spreads[2].layoutName = "Custom";
  a.spreads[3].layoutName = "Polaroids";
  a.spreads[4].layoutName = "Right page feature";
  svc.open(a);
  ASSERT_EQ(svc.post("/api/album/frames", R"({"frames": "even"})").status, 200);
  album::Album now = svc.albumNow();
  EXPECT_EQ(now.spreads[0].boxes, a.spreads[0].boxes) << "the cover";
  EXPECT_NE(now.spreads[1].boxes, a.spreads[1].boxes);
  EXPECT_EQ(now.spreads[2].boxes, a.spreads[2].boxes);
  EXPECT_EQ(now.spreads[3].boxes, a.spreads[3].boxes);
  EXPECT_NE(now.spreads[4].boxes, a.spreads[4].boxes);
  EXPECT_NE(now.spreads[4].layoutName, "Right page feature");
}

TEST(AlbumSettings, WholePhotosRefitPlainCroppedBoxesOnly) {
  album::Album a = albumOf({"", "", "", ""});
  a.spec.maxCrop = 0.2;
  a.spec.frames = "";
  // A square box of a 3:2 photo hides a third of it; the same box zoomed, shaped or masked keeps
  // its crop, and a box of the photo's own shape hides nothing.
  for (auto& s : a.spreads) s.boxes[0].area = {1, 1, 4, 4};
  // Spread 0 keeps the plain square, the only box that should be refitted. The next three each
  // differ in one respect: zoom, mask, or a 6 by 4 shape that already matches the photo.
  a.spreads[1].boxes[0].zoom = 1.3;
  a.spreads[2].boxes[0].mask = "heart";
  a.spreads[3].boxes[0].area = {1, 1, 6, 4};
  album::Album before = a;
  EXPECT_TRUE(showWholePhotos(a));
  EXPECT_EQ(a.spec.maxCrop, 0);
  EXPECT_NE(a.spreads[0].boxes[0].area, before.spreads[0].boxes[0].area);
  // Refitted within the spec's tidy crop: nothing worth showing stays hidden.
  EXPECT_NEAR(a.spreads[0].boxes[0].area.Aspect(), 1.5, 1.5 * a.spec.tidy + 1e-9);
  // The same check that finds hidden parts must now be content, which is why a second call has
  // nothing to change.
  EXPECT_FALSE(hidesPartOfAPhoto(a.spreads[0].boxes, a, a.spec));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(a.spreads[i].boxes, before.spreads[i].boxes) << i;
  // Nothing left to show: no change the second time.
  EXPECT_FALSE(showWholePhotos(a));
  // An edge-to-edge spread is passed over.
  album::Album filled = before;
  filled.spec.fill = true;
  // Spread 0 still has its cropped square and the limit is already 0, so a false result here comes
  // from fill alone.
  filled.spec.maxCrop = 0;
  EXPECT_FALSE(showWholePhotos(filled));
}

TEST(AlbumSettings, HiddenShareThreshold) {
  album::Album a = albumOf({""});
  album::Spec spec = a.spec;
  // Without a tidy allowance only the fixed threshold counts. A box of width w and height 4 hides
  // 1 - w/6 of a 3:2 photo: 5.98 hides about 0.33 % and passes, 5.96 hides about 0.67 % and is
  // reported.
  spec.tidy = 0;
  auto boxAt = [](double w) {
    album::PhotoBox b = boxOf(0, 1);
    b.area = {1, 1, w, 4};
    return b;
  };
  // A 3:2 photo: width 6 hides nothing, 5.97 hides 0.5 %.
  EXPECT_FALSE(hidesPartOfAPhoto({boxAt(6)}, a, spec));
  EXPECT_FALSE(hidesPartOfAPhoto({boxAt(5.98)}, a, spec));
  EXPECT_TRUE(hidesPartOfAPhoto({boxAt(5.96)}, a, spec));
  // The allowance raises the limit: the 0.67 % of width 5.96 now passes, while 5.9 hides about 1.7
  // % and is still reported.
  spec.tidy = 0.01;
  EXPECT_FALSE(hidesPartOfAPhoto({boxAt(5.96)}, a, spec));
  EXPECT_TRUE(hidesPartOfAPhoto({boxAt(5.9)}, a, spec));
  // Width 3 would hide half of a known photo, but number 9 is outside the album's list, so the box
  // is passed over.
  album::PhotoBox stranger = boxAt(3);
  stranger.photoId = 9;
  EXPECT_FALSE(hidesPartOfAPhoto({stranger}, a, spec));
}

TEST(AlbumSettings, SpacingIsClampedAndFillFollowsTheMargin) {
  // The margin is held to at most 2 and the gap to 0 through 1. A filled album stays filled only
  // at margin 0; margin 0 does not switch filling on for an album that was not filled.
  struct Case {
    const char* body;
    bool fillBefore;
    double margin;
    double gap;
    bool fill;
  } cases[] = {
      {R"({"margin": 3, "gap": -1})", true, 2, 0, false},
      {R"({"margin": 0.5, "gap": 0.2})", true, 0.5, 0.2, false},
      {R"({"margin": 0, "gap": 0.1})", true, 0, 0.1, true},
      {R"({"margin": 0, "gap": 1.5})", false, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Service svc;
    album::Album a = albumOf({"cover", ""});
    a.spec.fill = c.fillBefore;
    svc.open(a);
    Response res = svc.post("/api/album/spacing", c.body);
    ASSERT_EQ(res.status, 200) << res.body;
    album::Album now = svc.albumNow();
    EXPECT_EQ(now.spec.margin, c.margin);
    EXPECT_EQ(now.spec.gap, c.gap);
    EXPECT_EQ(now.spec.fill, c.fill);
    EXPECT_EQ(now.spreads[0].boxes, a.spreads[0].boxes) << "the cover keeps its places";
    EXPECT_EQ(svc.labels(), std::vector<std::string>{"Spacing for the whole album"});
  }
}

TEST(AlbumSettings, RulesAndTheirWarnings) {
  // Counts equal to a limit are allowed, as 20 spreads with a minimum of 20 show, and a multiple
  // of 0 or 1 asks for nothing. With a maximum of 20 and a multiple of 2, an album of 21 breaks
  // both rules, yet only the maximum is reported. A negative minimum is stored as 0.
  struct Case {
    int plain;
    const char* body;
    album::PageRules stored;
    const char* warning;
  } cases[] = {
      {21, R"({"minSpreads": -5, "maxSpreads": 30, "multiple": 1})", {0, 30, 1}, ""},
      {21, R"({"minSpreads": 20, "maxSpreads": 40, "multiple": 2})", {20, 40, 2},
       "Your lab needs the spreads in multiples of 2; this album has 21."},
      {21, R"({"minSpreads": 24, "maxSpreads": 40, "multiple": 0})", {24, 40, 0},
       "Your lab needs at least 24 spreads; this album has 21."},
      {21, R"({"minSpreads": 0, "maxSpreads": 20, "multiple": 2})", {0, 20, 2},
       "Your lab allows at most 20 spreads; this album has 21."},
      {20, R"({"minSpreads": 20, "maxSpreads": 40, "multiple": 4})", {20, 40, 4}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Service svc;
    svc.open(albumOf(coverAnd(c.plain)));
    Response res = svc.post("/api/album/rules", c.body);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(svc.albumNow().rules, c.stored);
    EXPECT_EQ(bodyOf(res)["warning"], c.warning);
    EXPECT_EQ(svc.labels(), std::vector<std::string>{"Lab rules"});
  }
}

TEST(AlbumSettings, AlbumRoutesNeedAnAlbum) {
  Service svc;
  for (const char* target : {"/api/album/frames", "/api/album/spacing", "/api/album/rules"}) {
    // The body has no fields, and the answer is still 404: the lack of an album is what gets
    // reported.
    Response res = svc.post(target, "{}");
    EXPECT_EQ(res.status, 404) << target;
    EXPECT_EQ(errorOf(res), "Create an album first.");
  }
}

TEST(AlbumSettings, StoryMode) {
  Service svc;
  // A value other than the two modes is refused before anything changes.
  Response bad = svc.post("/api/album/story", R"({"story": "Time"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(errorOf(bad), "Choose Smart build or Normal build.");
  // With no album open the answer is the story alone.
  for (const char* story : {"", "time"}) {
    Response res = svc.post("/api/album/story", std::string(R"({"story": ")") + story + "\"}");
    ASSERT_EQ(res.status, 200);
    // Comparing the whole object also proves that no other member is sent.
    EXPECT_EQ(bodyOf(res), (core::json::Value{{"story", story}}));
  }

  // A real library record is needed to see the mode saved. Opening the album with its id ties the
  // session to that project, which is the condition for handleStoryMode to update the library.
  auto [record, created] = svc.s->library->Create("Ana & Leo", "", "/photos", "12x12");
  ASSERT_TRUE(created);
  svc.open(albumOf({"", ""}), record.id);
  Response res = svc.post("/api/album/story", R"({"story": "time"})");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(bodyOf(res)["story"], "time");
  // With an album open the answer is the full view, recognised here by its spreads.
  EXPECT_TRUE(bodyOf(res).contains("spreads"));
  EXPECT_EQ(svc.s->library->Get(record.id)->story, "time");
  EXPECT_TRUE(svc.labels().empty()) << "the story mode is no undo step";
  // A refused value must leave the saved "time" in place.
  svc.post("/api/album/story", R"({"story": "TIME"})");
  EXPECT_EQ(svc.s->library->Get(record.id)->story, "time");
}

}  // namespace
}  // namespace studio
