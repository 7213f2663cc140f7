/*
 * Checks how a photo is docked beside another one, first on the bare halving of a frame and then
 * through posts to the dock route. The posts run against a fresh service and album, and the
 * results are read back from the session or from a copy of the album. A body without a source
 * spread places a photo, or a copy of it when the spread already shows it, while one with a source
 * moves an existing box. Refused requests are checked for their message and for leaving the
 * spreads as they were.
 */
#include <gtest/gtest.h>

#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/box_edits_testing.h"

namespace studio {
namespace {

using namespace boxtest;

// With a gap of 0.25, a frame 6 wide gives halves of (6 - 0.25) / 2 = 2.875, and the right one
// starts at 2 + 2.875 + 0.25 = 5.125. Down its height of 4 the halves are 1.875, and the lower one
// starts at 1 + 1.875 + 0.25 = 3.125.
TEST(ShareFrame, HalvesWithTheGapBetween) {
  struct row {
    std::string side;
    // The frame before, then the part the old photo keeps and the part the new one gets. Rows with
    // an error leave the last two empty, and the loop skips them.
    album::Area frame, stays, docked;
    std::string error;
  };
  // The frame 1.2 wide is refused sideways, where the halves would be 0.475, but taken from the
  // top, where they keep the width of 1.2. Side names must match exactly, so "Left" is refused.
  const std::vector<row> rows = {
      {"left", {2, 1, 6, 4}, {5.125, 1, 2.875, 4}, {2, 1, 2.875, 4}, ""},
      {"right", {2, 1, 6, 4}, {2, 1, 2.875, 4}, {5.125, 1, 2.875, 4}, ""},
      {"top", {2, 1, 6, 4}, {2, 3.125, 6, 1.875}, {2, 1, 6, 1.875}, ""},
      {"bottom", {2, 1, 6, 4}, {2, 1, 6, 1.875}, {2, 3.125, 6, 1.875}, ""},
      {"left", {2, 1, 1.2, 4}, {}, {}, "that photo is too small to share its frame"},
      {"right", {2, 1, 1.2, 4}, {}, {}, "that photo is too small to share its frame"},
      {"top", {2, 1, 1.2, 4}, {2, 3.125, 1.2, 1.875}, {2, 1, 1.2, 1.875}, ""},
      {"middle", {2, 1, 6, 4}, {}, {}, "dock it on the top, bottom, left or right"},
      {"Left", {2, 1, 6, 4}, {}, {}, "dock it on the top, bottom, left or right"},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.side + " of a frame " + std::to_string(c.frame.width) + " wide");
    auto got = shareFrame(c.side, c.frame, 0.25);
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error().message();
    expectArea(got->stays, c.stays);
    expectArea(got->docked, c.docked);
  }
}

TEST(Dock, ANewPhotoTakesHalfTheFrameAndTheSpreadTurnsCustom) {
  Service svc;
  svc.open(editAlbum({"cover", "", ""}));
  {
    // Asks for the options of spread 1 beforehand, so that the last check sees a list that was
    // emptied and not one that was never filled. The lock is given back before the post.
    std::lock_guard lock(svc.s->mu);
    optionsFor(svc.s->sess, 1);
  }
  ASSERT_EQ(svc.post("/api/spreads/1/dock", R"({"photoId":1,"withPhotoId":5,"side":"left","from":null})").status, 200);
  std::lock_guard lock(svc.s->mu);
  const auto& sess = svc.s->sess;
  const album::Spread& s = sess.design->spreads[1];
  ASSERT_EQ(s.boxes.size(), 3u);
  // The old box ran from 1 to 5 across. Half of it is (4 - 0.25) / 2 = 1.875, so the photo that
  // stays begins at 1 + 1.875 + 0.25 = 3.125.
  expectArea(s.boxes[0].area, {3.125, 1, 1.875, 4});
  EXPECT_EQ(s.boxes[2].photoId, 5);
  expectArea(s.boxes[2].area, {1, 1, 1.875, 4});
  // The shape is width over height, 0.46875 here. The photo is 1.5 times as wide as high, so
  // 0.46875 / 1.5 = 0.3125 of it shows and the crop is 0.6875.
  EXPECT_NEAR(s.boxes[2].shape, 1.875 / 4, 1e-12);
  EXPECT_NEAR(s.boxes[2].crop, 1 - (1.875 / 4) / 1.5, 1e-12);
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_TRUE(sess.options[1].empty());
}

// The rows also fix which complaint wins: an unknown photo number is reported even when the side
// is wrong too. Photo 11 is already on spread 1 and would be copied, so its row shows that a bad
// side is refused without a copy staying in the photo list.
TEST(Dock, RefusalsLeaveThePhotoListAndTheSpreadAlone) {
  struct row {
    int64_t spread;
    std::string body, error;
  };
  const std::vector<row> rows = {
      {1, R"({"photoId":1,"withPhotoId":5,"side":"middle"})", "dock it on the top, bottom, left or right"},
      {1, R"({"photoId":1,"withPhotoId":11,"side":"middle"})", "dock it on the top, bottom, left or right"},
      {2, R"({"photoId":2,"withPhotoId":5,"side":"left"})", "that photo is too small to share its frame"},
      {1, R"({"photoId":3,"withPhotoId":5,"side":"left"})", "that photo isn't on this spread"},
      {1, R"({"photoId":1,"withPhotoId":50,"side":"middle"})", "there is no photo with that number"},
      {0, R"({"photoId":0,"withPhotoId":5,"side":"left"})",
       "the cover keeps its own photos: drop a photo onto one of them to swap it in"},
  };
  for (const auto& c : rows) {
    Service svc;
    album::Album a = editAlbum({"cover", "", ""});
    // Narrow enough that the halves, 0.475 each, are refused on spread 2.
    a.spreads[2].boxes[0].area.width = 1.2;
    svc.open(a);
    const album::Album before = svc.albumNow();
    expectRefused(svc.post("/api/spreads/" + std::to_string(c.spread) + "/dock", c.body), c.error);
    const album::Album now = svc.albumNow();
    EXPECT_EQ(now.photos.size(), before.photos.size()) << c.body;
    EXPECT_EQ(spreadsNow(now), spreadsNow(before)) << c.body;
  }
}

TEST(Dock, APhotoAlreadyOnTheSpreadIsPlacedAsACopy) {
  Service svc;
  svc.open(editAlbum({"", ""}));
  // The count before the post is also the number the copy will get, because photos are numbered by
  // their place in the list.
  const size_t photos = svc.albumNow().photos.size();
  ASSERT_EQ(svc.post("/api/spreads/1/dock", R"({"photoId":1,"withPhotoId":11,"side":"bottom"})").status, 200);
  const album::Album a = svc.albumNow();
  ASSERT_EQ(a.photos.size(), photos + 1);
  EXPECT_EQ(a.spreads[1].boxes.back().photoId, static_cast<int64_t>(photos));
  // CopyOf holds the original's number plus one, so photo 11 gives 12.
  EXPECT_EQ(a.photos.back().CopyOf, 12);
}

// The left page: A and M side by side, S beyond them; M moves onto the top half of S.
album::Album onePage() {
  album::Album a = editAlbum({"", ""});
  auto& boxes = a.spreads[1].boxes;
  boxes.clear();
  // Neighbours stand 0.25 apart: 0.5 + 3.0 + 0.25 = 3.75 for M, and 3.75 + 3.0 + 0.25 = 7.0 for S.
  for (auto [id, x, w] : {std::tuple{1, 0.5, 3.0}, {11, 3.75, 3.0}, {12, 7.0, 4.5}}) {
    album::PhotoBox b = boxOf(id, x);
    b.area = {x, 0.5, w, 9};
    boxes.push_back(b);
  }
  return a;
}

// Where onePage's boxes end up after M moves onto the top half of S: A grows right over M's old
// place, then the page is refitted to the photos. A takes its photo's 3:2 (its shape is free)
// beside a column of M over S, both keeping the 4.5 x 4.375 shape the halving gave them, the
// row filling the page's 10.7 inches across (12 less both margins and the gutter) and centred
// in its 9 inches down. With c the column's width and gaps of 0.25:
// 1.5 * (2 * c * 4.375 / 4.5 + 0.25) + 0.25 + c = 10.7.
struct onePageAfterMove {
  album::Area a, m, s;
};
onePageAfterMove onePageRefitted() {
  // k is the shape of M and S after the halving, where 4.375 is (9 - 0.25) / 2. Solving the
  // equation above for c gives 10.075 / (3 / k + 1), about 2.572.
  const double gap = 0.25, k = 4.5 / 4.375;
  const double c = (10.7 - 1.5 * gap - gap) / (3 / k + 1);
  // The row is as high as two boxes of c / k and the gap, about 5.25, and is centred on 5, the
  // middle of the span from 0.5 to 9.5. x is the left edge of the column, past A's width of 1.5 *
  // h and the gap.
  const double h = 2 * c / k + gap, top = 5 - h / 2, x = 0.5 + 1.5 * h + gap;
  return {{0.5, top, 1.5 * h, h}, {x, top, c, c / k}, {x, top + c / k + gap, c, c / k}};
}

TEST(MoveDock, OnOnePageThePhotoLeavesWithoutALayout) {
  Service svc;
  svc.open(onePage());
  ASSERT_EQ(svc.post("/api/spreads/1/dock", R"({"photoId":12,"withPhotoId":11,"side":"top","from":1})").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  // The moved box is taken out and added again at the end, so S is now boxes[1] and M is boxes[2].
  EXPECT_EQ(photoIDsOn(svc.s->sess, 1), (std::vector<int64_t>{1, 12, 11}));
  const onePageAfterMove want = onePageRefitted();
  expectArea(s.boxes[1].area, want.s);
  expectArea(s.boxes[2].area, want.m);
  EXPECT_EQ(s.layoutName, "Custom");
}

TEST(MoveDock, OnOnePageTheLeftNeighboursCloseTheHoleFirst) {
  Service svc;
  svc.open(onePage());
  ASSERT_EQ(svc.post("/api/spreads/1/dock", R"({"photoId":12,"withPhotoId":11,"side":"top","from":1})").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  // A grows from 3 to about 7.88 wide, which it could not do if M's old place were left open.
  expectArea(s.boxes[0].area, onePageRefitted().a);
}

TEST(MoveDock, FromAnotherSpreadTheBoxTravelsWithItsLook) {
  Service svc;
  album::Album a = editAlbum({"", "", ""});
  // Photo 2, given a look and a link whose fate the checks below follow.
  album::PhotoBox& m = a.spreads[2].boxes[0];
  m.mono = true;
  m.link = 3;
  m.rotate = 5;
  m.zoom = 2;
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/1/dock", R"({"photoId":1,"withPhotoId":2,"side":"right","from":2})").status, 200);
  const album::Album now = svc.albumNow();
  EXPECT_EQ(photoIDsOn(svc.s->sess, 2), std::vector<int64_t>{12});
  const album::PhotoBox& d = now.spreads[1].boxes.back();
  EXPECT_EQ(d.photoId, 2);
  expectArea(d.area, {3.125, 1, 1.875, 4});
  // Black and white goes along with the photo, but the link, the turn and the zoom start again
  // from zero in the new frame.
  EXPECT_TRUE(d.mono);
  EXPECT_EQ(d.link, 0);
  EXPECT_EQ(d.rotate, 0);
  EXPECT_EQ(d.zoom, 0);
  EXPECT_EQ(now.spreads[1].layoutName, "Custom");
}

TEST(MoveDock, Refusals) {
  struct row {
    std::string body, error;
  };
  // In turn: a source past the three spreads, the cover as source, a photo docked onto itself, a
  // photo that is not on the named source, and an unknown side.
  const std::vector<row> rows = {
      {R"({"photoId":1,"withPhotoId":2,"side":"left","from":7})", "that spread isn't in the album any more"},
      {R"({"photoId":1,"withPhotoId":0,"side":"left","from":0})",
       "the cover keeps its own photos: drop a photo onto one of them to swap it in"},
      {R"({"photoId":1,"withPhotoId":1,"side":"left","from":1})", "let it go beside another photo"},
      {R"({"photoId":1,"withPhotoId":3,"side":"left","from":2})", "those photos aren't on those spreads any more"},
      {R"({"photoId":1,"withPhotoId":2,"side":"across","from":2})", "dock it on the top, bottom, left or right"},
  };
  for (const auto& c : rows) {
    Service svc;
    svc.open(editAlbum({"cover", "", ""}));
    const album::Album before = svc.albumNow();
    expectRefused(svc.post("/api/spreads/1/dock", c.body), c.error);
    EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(before)) << c.body;
  }
}

}  // namespace
}  // namespace studio
