/*
 * Exercises the edits of photo boxes on a spread in two ways: the geometry helpers are called
 * directly with a spec, and the routes are posted to through a Service that holds a small open
 * album. After a post, the tests read the album back, and often the last undo label too, since a
 * refused request also stores a step. State that no request can set up is written straight into
 * the session under its mutex, in a scope that ends before the next post so that the request can
 * take the lock. Positions run across both pages from the top left corner, so on 12-inch pages the
 * fold is at x 12.
 */
#include "studio/edit/box_edits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "album/rules.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/layout_choice.h"

namespace studio {
namespace {

using namespace albumtest;
using namespace boxtest;

TEST(KeepInsideSpread, ClampsEachWayAndNeverBelowHalfAnInch) {
  album::Spec spec;
  // Two pages side by side make the spread 24 inches wide and 10 high, which are the limits behind
  // the wanted areas.
  spec.pageWidth = 12;
  spec.pageHeight = 10;
  spec.margin = 2;  // margins do not matter here
  struct row {
    album::Area in, want;
  };
  // The size is settled before the position: a height of 40 becomes 10, which leaves only y 0, and
  // a box 4 wide at x 22 moves to 24 - 4 = 20. NaN fails ordinary comparisons and can slip through
  // a plain clamp, so the last row demands finite numbers for it.
  const std::vector<row> rows = {
      {{30, 1, 40, 3}, {0, 1, 24, 3}},      // wider than the spread: the whole width at x 0
      {{1, 1, 4, 0.2}, {1, 1, 4, 0.5}},     // too low: half an inch
      {{1, 9, 4, 4}, {1, 6, 4, 4}},         // past the bottom edge: moved up to end at H
      {{-3, -1, 4, 4}, {0, 0, 4, 4}},       // off the top left corner
      {{22, 1, 4, 40}, {20, 0, 4, 10}},     // taller than the page, past the right edge
      {{0, 0, -2, 0}, {0, 0, 0.5, 0.5}},    // no size at all
      {{NAN, NAN, NAN, NAN}, {0, 0, 0.5, 0.5}},
  };
  for (const auto& c : rows) {
    album::Area got = keepInsideSpread(spec, c.in.x, c.in.y, c.in.width, c.in.height);
    expectArea(got, c.want);
  }
}

TEST(BoxArea, TheCoverRefusesAndOtherSpreadsClampAndTurnCustom) {
  Service svc;
  svc.open(editAlbum({"cover", ""}));
  expectRefused(svc.post("/api/spreads/0/area", R"({"photoId":0,"area":)" + areaJSON(1, 1, 5, 5) + "}"),
                std::string(kCoverDecides));
  // The literal pins the wording, the plain apostrophe and the closing newline of the answer,
  // which a comparison with the constant alone would not.
  EXPECT_EQ(svc.post("/api/spreads/0/area", R"({"photoId":0,"area":)" + areaJSON(1, 1, 5, 5) + "}").body,
            "{\"error\":\"the cover's design decides where its photos sit: swap a photo or move it inside its "
            "frame\"}\n");

  Response res = svc.post("/api/spreads/1/area", R"({"photoId":1,"area":)" + areaJSON(3, 9, 30, 0.2) + "}");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spread s = svc.albumNow().spreads[1];
  // The width 30 is cut to 24, which forces x from 3 to 0. The height 0.2 grows to 0.5, and y
  // stays at 9 because 9.5 is still on the page.
  expectArea(s.boxes[0].area, {0, 9, 24, 0.5});
  EXPECT_EQ(s.layoutName, "Custom");
  // The cover is not counted, so the spread at index 1 is called spread 1.
  EXPECT_EQ(svc.labels().back(), "Moved or resized a photo on spread 1");
}

TEST(BoxArea, ShapeFollowsTheAreaOnlyFromHalfAPercentCut) {
  Service svc;
  svc.open(editAlbum({""}));
  struct row {
    double width;  // 4 high; the photo is 1.5 wide to 1 high
    double crop;
    double shape;
  };
  // At 4 high the uncut photo is 6 wide. A width of 5.976 shows 0.996 of it and the shape stays 0,
  // the photo's own; a width of 5.97 shows 0.995, and from there the shape is the area's, 5.97 / 4
  // = 1.4925.
  const std::vector<row> rows = {
      {6, 0, 0},                   // the photo's own aspect
      {5.976, 0.004, 0},           // cut by 0.4 %
      {5.97, 0.005, 5.97 / 4},     // cut by 0.5 %
  };
  for (const auto& c : rows) {
    {
      // The rows share one album and an accepted area clears kept, so it is set again for each
      // row; otherwise the check below would prove nothing after the first.
      std::lock_guard lock(svc.s->mu);
      svc.s->sess.design->spreads[0].boxes[0].kept = true;
      svc.s->sess.design->spreads[0].boxes[0].zoom = 2;
    }
    ASSERT_EQ(svc.post("/api/spreads/0/area", R"({"photoId":0,"area":)" + areaJSON(1, 1, c.width, 4) + "}").status,
              200);
    const album::PhotoBox b = svc.albumNow().spreads[0].boxes[0];
    EXPECT_NEAR(b.crop, c.crop, 1e-9) << c.width;
    EXPECT_DOUBLE_EQ(b.shape, c.shape) << c.width;
    EXPECT_FALSE(b.kept);
    EXPECT_EQ(b.zoom, 2);  // focus and zoom stay
  }
}

TEST(BoxArea, ARefusedMoveToTheFrontReordersNothingAndItsUndoChangesNothing) {
  Service svc;
  svc.open(editAlbum({"", ""}));
  const album::Album before = svc.albumNow();
  // Photo 0 is on spread 0, so spread 1 has no box to move, and "front" must not touch the order
  // of the boxes that are there.
  expectRefused(svc.post("/api/spreads/1/area", R"({"photoId":0,"area":)" + areaJSON(1, 1, 5, 5) + R"(,"front":true})"),
                "that photo isn't on this spread");
  EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(before));
  // The refused request still stored its one step. Undoing it must succeed and give back the same
  // spreads.
  ASSERT_EQ(svc.labels().size(), 1u);
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(before));

  // Accepted with "front": the box comes to the front.
  ASSERT_EQ(svc.post("/api/spreads/1/area", R"({"photoId":1,"area":)" + areaJSON(1, 1, 5, 5) + R"(,"front":true})")
                .status,
            200);
  // The order of the list is the stacking order, with the front at its end. Photo 1 started before
  // photo 11, so ending last shows that it moved.
  EXPECT_EQ(svc.albumNow().spreads[1].boxes.back().photoId, 1);
}

// Spread 1 shows photos 1 and 11, spread 2 photos 2 and 12.
TEST(Swap, OnOneSpreadOrAcrossAndItsRefusals) {
  struct row {
    std::string body, error;
    std::vector<int64_t> spread1, spread2;
  };
  // "to" is the index of the spread that holds the second photo; left out, null or equal to the
  // spread in the path, it means a swap within one spread. Across spreads each photo takes the
  // other's place in the list: 12 goes where 1 was, and 1 where 12 was. Index 9 is past the three
  // spreads, and in the last row photo 11 is not on spread 2.
  const std::vector<row> rows = {
      {R"({"first":1,"second":11})", "", {11, 1}, {2, 12}},
      {R"({"first":1,"second":11,"to":1})", "", {11, 1}, {2, 12}},
      {R"({"first":1,"second":11,"to":null})", "", {11, 1}, {2, 12}},
      {R"({"first":1,"second":12,"to":2})", "", {12, 11}, {2, 1}},
      {R"({"first":1,"second":12})", "both photos must be on this spread", {1, 11}, {2, 12}},
      {R"({"first":1,"second":12,"to":9})", "choose a photo on another spread", {1, 11}, {2, 12}},
      {R"({"first":1,"second":11,"to":2})", "those photos aren't on those spreads any more", {1, 11}, {2, 12}},
  };
  for (const auto& c : rows) {
    // A new album for each row, so that no row starts from the order an earlier swap left.
    Service svc;
    svc.open(editAlbum({"cover", "", ""}));
    Response res = svc.post("/api/spreads/1/swap", c.body);
    if (c.error.empty()) {
      EXPECT_EQ(res.status, 200) << c.body << res.body;
    } else {
      expectRefused(res, c.error);
    }
    const album::Album a = svc.albumNow();
    EXPECT_EQ(photoIDsOn(svc.s->sess, 1), c.spread1) << c.body;
    EXPECT_EQ(photoIDsOn(svc.s->sess, 2), c.spread2) << c.body;
    // This holds for the refused rows as well, and a swap across spreads is named after the spread
    // in the path.
    EXPECT_EQ(svc.labels().back(), "Swapped two photos on spread 1");
  }
}

TEST(Swap, KeepingTheFramesKeepsTheLayoutAndItsOptions) {
  for (bool keep : {true, false}) {
    Service svc;
    svc.open(editAlbum({"", ""}));
    {
      std::lock_guard lock(svc.s->mu);
      auto& sess = svc.s->sess;
      // The options have to be filled first, or finding them empty after the swap without
      // keepFrame would say nothing.
      optionsFor(sess, 1);
      ASSERT_FALSE(sess.options[1].empty());
      // A zoom other than 0 makes it visible that the swap resets it, whether or not the frames
      // are kept.
      sess.design->spreads[1].boxes[0].zoom = 3;
    }
    std::string body = std::string(R"({"first":1,"second":11,"keepFrame":)") + (keep ? "true" : "false") + "}";
    ASSERT_EQ(svc.post("/api/spreads/1/swap", body).status, 200);
    std::lock_guard lock(svc.s->mu);
    const auto& sess = svc.s->sess;
    EXPECT_EQ(sess.design->spreads[1].layoutName, keep ? "One" : "Custom");
    // Options survive only together with the layout they belong to: once the spread turns custom
    // they are dropped.
    EXPECT_EQ(sess.options[1].empty(), !keep);
    EXPECT_EQ(sess.design->spreads[1].boxes[0].zoom, 0);
  }
}

TEST(Place, ADropIsSizedLikeItsNeighboursAndTheCoverKeepsItOnThePageDropped) {
  Service svc;
  album::Album a = editAlbum({"cover", "", ""});
  // With no boxes left on this spread there is no neighbour to take a height from.
  a.spreads[2].boxes.clear();
  a.photos[5].Aspect = 0;  // a photo whose size is not known
  svc.open(a);

  // Near the fold of the cover, on either side of it.
  ASSERT_EQ(svc.post("/api/spreads/0/place", R"({"photoId":3,"x":11.9,"y":5})").status, 200);
  // The two drops lie 0.1 inch on either side of the fold at x 12, so the page is decided by the
  // drop point and not by where the wide box would reach.
  ASSERT_EQ(svc.post("/api/spreads/0/place", R"({"photoId":4,"x":12.1,"y":5})").status, 200);
  album::Spread cover = svc.albumNow().spreads[0];
  // The cover already showed photos 0 and 10, so the two drops are boxes 2 and 3.
  ASSERT_EQ(cover.boxes.size(), 4u);
  const album::Area& back = cover.boxes[2].area;
  const album::Area& front = cover.boxes[3].area;
  EXPECT_NEAR(back.width, 6, 1e-9);  // 0.4 × 10 high, on the cover whatever the boxes there
  // Centred on 11.9, a box 6 wide would run from 8.9 to 14.9, across the fold. It has to be moved
  // back onto the left page.
  EXPECT_LE(back.x + back.width, 12 + 1e-9);
  EXPECT_GE(front.x, 12 - 1e-9);
  EXPECT_EQ(cover.layoutName, "One");

  // An empty spread: 0.4 of the page high.
  ASSERT_EQ(svc.post("/api/spreads/2/place", R"({"photoId":3,"x":6,"y":5})").status, 200);
  album::Spread s = svc.albumNow().spreads[2];
  ASSERT_EQ(s.boxes.size(), 1u);
  // The box is 0.4 × 10 = 4 high and 4 × 1.5 = 6 wide, centred on the drop: x 6 - 3 = 3 and y 5 -
  // 2 = 3.
  expectArea(s.boxes[0].area, {3, 3, 6, 4});
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_EQ(s.boxes[0].crop, 0);

  // Beside 4-inch-high boxes, a photo of unknown size is drawn square.
  ASSERT_EQ(svc.post("/api/spreads/1/place", R"({"photoId":5,"x":30,"y":30})").status, 200);
  const album::PhotoBox b = svc.albumNow().spreads[1].boxes.back();
  // The drop at 30, 30 is outside the spread, so the 4 × 4 box is pushed back to end at the
  // corner: x 24 - 4 and y 10 - 4.
  expectArea(b.area, {20, 6, 4, 4});
  // An aspect of 0 used as a divisor would give infinity or NaN.
  EXPECT_TRUE(std::isfinite(b.focusX) && std::isfinite(b.focusY) && std::isfinite(b.crop));

  expectRefused(svc.post("/api/spreads/1/place", R"({"photoId":99,"x":1,"y":1})"),
                "there is no photo with that number");
}

TEST(PlaceInFrame, TooSmallIsRefusedAndAThirdOfAnInchGrowsToHalf) {
  Service svc;
  album::Album a = editAlbum({""});
  a.photos[7].Aspect = 1;
  svc.open(a);
  const size_t photos = a.photos.size();
  // One short side is enough for a refusal: 0.29 is under the limit of 0.3 although the frame is 3
  // high.
  expectRefused(svc.post("/api/spreads/0/place-in-frame", R"({"photoId":7,"area":)" + areaJSON(1, 1, 0.29, 3) + "}"),
                "draw a bigger frame");
  EXPECT_EQ(svc.post("/api/spreads/0/place-in-frame", R"({"photoId":0,"area":)" + areaJSON(1, 1, 0.29, 3) + "}").body,
            "{\"error\":\"draw a bigger frame\"}\n");
  // The frame is large enough here, so the refusal comes from the number: the album has photos 0
  // to 19.
  expectRefused(svc.post("/api/spreads/0/place-in-frame", R"({"photoId":70,"area":)" + areaJSON(1, 1, 3, 3) + "}"),
                "there is no photo with that number");
  EXPECT_EQ(svc.albumNow().photos.size(), photos);
  // Still the two boxes the album opened with, so none of the refusals left a box behind.
  EXPECT_EQ(svc.albumNow().spreads[0].boxes.size(), 2u);

  // Exactly 0.3 passes, and the frame then grows to the half inch every box must have, with its
  // top left corner kept at 2, 2.
  ASSERT_EQ(svc.post("/api/spreads/0/place-in-frame", R"({"photoId":7,"area":)" + areaJSON(2, 2, 0.3, 0.3) + "}").status,
            200);
  const album::Spread s = svc.albumNow().spreads[0];
  ASSERT_EQ(s.boxes.size(), 3u);
  EXPECT_EQ(s.boxes[2].photoId, 7);
  expectArea(s.boxes[2].area, {2, 2, 0.5, 0.5});
  EXPECT_EQ(s.layoutName, "Custom");
}

TEST(Zoom, HeldBetweenOneAndFourWithoutMarkingTheSpread) {
  struct row {
    std::string zoom;  // the body's member, or nothing
    double want;
  };
  // Values outside 1 to 4 are pulled to the nearer end instead of being refused, and a body
  // without a zoom gives 1.
  const std::vector<row> rows = {{R"(,"zoom":0.5)", 1}, {R"(,"zoom":9)", 4}, {"", 1}, {R"(,"zoom":2.5)", 2.5}};
  Service svc;
  svc.open(editAlbum({""}));
  for (const auto& c : rows) {
    ASSERT_EQ(svc.post("/api/spreads/0/zoom", R"({"photoId":10)" + c.zoom + "}").status, 200);
    EXPECT_EQ(svc.albumNow().spreads[0].boxes[1].zoom, c.want) << c.zoom;
  }
  // Zooming changes what shows inside the frame and leaves the frames alone, so the layout keeps
  // its name.
  EXPECT_EQ(svc.albumNow().spreads[0].layoutName, "One");
  expectRefused(svc.post("/api/spreads/0/zoom", R"({"photoId":3,"zoom":2})"), "that photo isn't on this spread");
}

TEST(Fill, APageOrTheSpreadAndNothingElse) {
  album::Spec spec;
  spec.pageWidth = 12;
  spec.pageHeight = 10;
  spec.margin = 0.5;
  spec.gutter = 0.3;
  struct row {
    std::string where;
    bool edge;
    album::Area want;
  };
  // A single page stops the gutter short of the fold: 12 - 0.3 = 11.7 on the left and 12 + 0.3 =
  // 12.3 on the right. Without edge to edge the margin comes off all four sides of that, so the
  // left page is 11.7 - 2 × 0.5 = 10.7 wide. The whole spread ignores the gutter, since the photo
  // crosses the fold.
  const std::vector<row> rows = {
      {"left", true, {0, 0, 11.7, 10}},       {"right", true, {12.3, 0, 11.7, 10}},
      {"spread", true, {0, 0, 24, 10}},       {"left", false, {0.5, 0.5, 10.7, 9}},
      {"right", false, {12.8, 0.5, 10.7, 9}}, {"spread", false, {0.5, 0.5, 23, 9}},
  };
  for (const auto& c : rows) {
    auto got = fillArea(spec, c.where, c.edge);
    ASSERT_TRUE(got) << c.where;
    expectArea(*got, c.want);
  }

  Service svc;
  svc.open(editAlbum({"", ""}));
  expectRefused(svc.post("/api/spreads/1/fill", R"({"photoId":1,"where":"middle","edgeToEdge":true})"),
                "fill the left page, the right page or the spread");
  ASSERT_EQ(svc.post("/api/spreads/1/fill", R"({"photoId":1,"where":"left","edgeToEdge":true})").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.boxes.back().photoId, 1);  // brought to the front
  expectArea(s.boxes.back().area, {0, 0, 11.7, 10});
  EXPECT_EQ(s.layoutName, "Custom");
}

TEST(Areas, EverythingIsCheckedBeforeAnythingMoves) {
  Service svc;
  album::Album a = editAlbum({"cover", ""});
  album::TextBox t;
  t.id = 4;
  t.area = {1, 8, 3, 1};
  a.spreads[1].texts.push_back(t);
  svc.open(a);
  const album::Album before = svc.albumNow();
  // Two valid moves come before the bad entry, so a handler that applied entries as it read them
  // would leave these behind.
  const std::string good = R"({"photoId":1,"area":)" + areaJSON(2, 2, 3, 3) + R"(},{"photoId":11,"area":)" +
                           areaJSON(7, 2, 3, 3) + "}";
  expectRefused(svc.post("/api/spreads/1/areas", R"({"areas":[)" + good + R"(,{"textId":5,"area":)" +
                                                     areaJSON(1, 1, 1, 1) + "}]}"),
                "words you moved aren't on this spread");
  expectRefused(svc.post("/api/spreads/1/areas", R"({"areas":[)" + good + R"(,{"photoId":3,"area":)" +
                                                     areaJSON(1, 1, 1, 1) + "}]}"),
                "a photo you moved isn't on this spread");
  // The entry has no area, yet the answer is the cover's refusal.
  expectRefused(svc.post("/api/spreads/0/areas", R"({"areas":[{"photoId":0}]})"), std::string(kCoverDecides));
  EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(before));

  // When an entry carries both ids, the words are what moves: photo 99 does not exist and is not
  // complained about.
  ASSERT_EQ(svc.post("/api/spreads/1/areas", R"({"areas":[)" + good + R"(,{"photoId":99,"textId":4,"area":)" +
                                                 areaJSON(1, 9.8, 0.1, 1) + "}]}")
                .status,
            200);
  const album::Spread s = svc.albumNow().spreads[1];
  expectArea(s.boxes[0].area, {2, 2, 3, 3});
  expectArea(s.boxes[1].area, {7, 2, 3, 3});
  // Words are held to the same limits as photos: the width 0.1 grows to 0.5, and y 9.8 moves up to
  // 10 - 1 = 9.
  expectArea(s.texts[0].area, {1, 9, 0.5, 1});
  EXPECT_EQ(s.layoutName, "Custom");
}

TEST(BoxAreaJSON, TheTextIdIsLeftOutWhenItIsNone) {
  // Photo 0 is a real photo, so photoId is written even when it is 0. A text id of 0 means no
  // words, and a reader can tell the two kinds of entry apart by whether textId is there.
  EXPECT_EQ(core::json::to_text(boxArea{3, 0, {1, 2, 3, 4}}),
            R"({"photoId":3,"area":{"x":1,"y":2,"width":3,"height":4}})");
  EXPECT_EQ(core::json::to_text(boxArea{0, 2, {1, 2, 3, 4}}),
            R"({"photoId":0,"textId":2,"area":{"x":1,"y":2,"width":3,"height":4}})");
}

TEST(Order, OnlyBackSendsABoxBehind) {
  struct row {
    std::string to;
    std::vector<int64_t> want;
  };
  // The word must match exactly: "Back" with a capital, or an empty word, brings the box to the
  // front.
  const std::vector<row> rows = {
      {"back", {11, 0, 10}}, {"Back", {0, 10, 11}}, {"front", {0, 10, 11}}, {"", {0, 10, 11}}};
  for (const auto& c : rows) {
    Service svc;
    album::Album a = editAlbum({""});
    // Photo 11 starts in the middle, as 0, 11, 10, so that going either way changes the order.
    a.spreads[0].boxes.insert(a.spreads[0].boxes.begin() + 1, boxOf(11, 3));
    svc.open(a);
    ASSERT_EQ(svc.post("/api/spreads/0/order", R"({"photoId":11,"to":")" + c.to + "\"}").status, 200);
    EXPECT_EQ(photoIDsOn(svc.s->sess, 0), c.want) << c.to;
    EXPECT_EQ(svc.albumNow().spreads[0].layoutName, "One");
  }
}

TEST(LookAndFocus, SetOnTheBoxesOfThePhoto) {
  Service svc;
  album::Album a = editAlbum({""});
  a.spreads[0].boxes[0].zoom = 2;
  svc.open(a);
  {
    // Opening keeps copies apart, so photo 0 is shown twice only when put there afterwards.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[0].boxes.push_back(boxOf(0, 8));
  }
  ASSERT_EQ(svc.post("/api/spreads/0/focus", R"({"photoId":0,"focusX":1.4,"focusY":-0.2})").status, 200);
  album::Spread s = svc.albumNow().spreads[0];
  // Boxes 0 and 2 both show photo 0 and both must follow. The focus is held between 0 and 1, so
  // 1.4 becomes 1 and -0.2 becomes 0.
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(s.boxes[i].focusX, 1);
    EXPECT_EQ(s.boxes[i].focusY, 0);
  }
  EXPECT_EQ(s.boxes[0].zoom, 2);
  // Photo 10 was not named and keeps its centred focus.
  EXPECT_EQ(s.boxes[1].focusX, 0.5);
  // Never refused.
  EXPECT_EQ(svc.post("/api/spreads/0/focus", R"({"photoId":7,"focusX":0.2})").status, 200);
  EXPECT_EQ(svc.labels().back(), "Moved a photo inside its frame on spread 1");

  ASSERT_EQ(svc.post("/api/spreads/0/look", R"({"photoId":10,"mono":true,"flip":true})").status, 200);
  s = svc.albumNow().spreads[0];
  EXPECT_TRUE(s.boxes[1].mono && s.boxes[1].flip);
  // A look replaces both flags at once: mono is left out here and so goes back to false.
  ASSERT_EQ(svc.post("/api/spreads/0/look", R"({"photoId":10,"flip":true})").status, 200);
  s = svc.albumNow().spreads[0];
  EXPECT_FALSE(s.boxes[1].mono);
  EXPECT_TRUE(s.boxes[1].flip);
  expectRefused(svc.post("/api/spreads/0/look", R"({"photoId":4})"), "that photo isn't on this spread");
}

TEST(Shape, HeldToItsRangeAndZeroIsThePhotosOwn) {
  struct row {
    double shape, want;
  };
  // The range is 0.2 to 5, but 0 passes unchanged instead of being raised to 0.2, because it
  // stands for the photo's own shape.
  const std::vector<row> rows = {{0.1, 0.2}, {7, 5}, {0, 0}, {1.25, 1.25}};
  for (const auto& c : rows) {
    Service svc;
    album::Album a = editAlbum({""});
    a.spreads[0].boxes[0].kept = true;
    a.spreads[0].boxes[0].zoom = 3;
    svc.open(a);
    ASSERT_EQ(svc.post("/api/spreads/0/shape", fmt::format(R"({{"photoId":0,"shape":{}}})", c.shape)).status, 200);
    const album::Spread s = svc.albumNow().spreads[0];
    EXPECT_DOUBLE_EQ(s.boxes[0].shape, c.want);
    EXPECT_FALSE(s.boxes[0].kept);
    // A new shape resets the zoom, unlike a new area, which keeps it.
    EXPECT_EQ(s.boxes[0].zoom, 0);
    EXPECT_EQ(s.layoutName, "Custom");
    EXPECT_EQ(svc.labels().back(), "Photo shape on spread 1");
  }
  Service svc;
  svc.open(editAlbum({"cover"}));
  expectRefused(svc.post("/api/spreads/0/shape", R"({"photoId":5,"shape":1})"), "that photo isn't on this spread");
  // The cover refuses new areas but accepts a shape for a photo that it shows.
  EXPECT_EQ(svc.post("/api/spreads/0/shape", R"({"photoId":0,"shape":1})").status, 200);
}

TEST(Shape, ABledPageReshapesTheBoxInItsSpace) {
  Service svc;
  album::Album a = editAlbum({""});
  a.spec.pageWidth = 10;
  a.spec.pageHeight = 8;
  a.spec.margin = 0.5;
  // Only photo 0 stays, so no neighbour narrows the space and the page alone bounds it.
  a.spreads[0].boxes.resize(1);
  a.spreads[0].boxes[0].area = {0, 0, 10, 8};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/0/shape", R"({"photoId":0,"shape":1})").status, 200);
  const album::PhotoBox b = svc.albumNow().spreads[0].boxes[0];
  // The box reached the page edges, so its space is the full 10 × 8 page and not the part inside
  // the margin. The largest square there is 8, centred at x (10 - 8) / 2 = 1.
  expectArea(b.area, {1, 0, 8, 8});
  // A photo 1.5 times as wide as high shows 1 / 1.5 of its width in a square, so a third is cut.
  EXPECT_NEAR(b.crop, 1 - 1 / 1.5, 1e-9);
}

TEST(SpaceRound, NeighboursAndLayoutBlocksBoundIt) {
  album::Spec spec;
  spec.pageWidth = 10;
  spec.pageHeight = 8;
  album::Spread s;
  album::PhotoBox box = boxOf(1, 3);
  box.area = {3, 2, 3, 3};  // rows 2 to 5, columns 3 to 6
  s.boxes.push_back(box);
  struct row {
    std::string what;
    std::vector<album::Area> boxes;
    std::vector<std::pair<album::Area, bool>> blocks;  // area, takes part in the layout
    album::Area want;
  };
  // The sides are found first, from what shares the box's rows, and then top and bottom from what
  // lies in the band between those sides. The box at x 0.5 to 2.5 is not under columns 3 to 6, but
  // it is inside the band 0 to 10 and so ends the space at y 6. With a neighbour ending at x 2 the
  // band starts there, and the box above at 0.5 to 1.5 no longer counts. Sharing rows by 0.005 is
  // too little to count as beside, so that box bounds the bottom instead.
  const std::vector<row> rows = {
      {"alone", {}, {}, {0, 0, 10, 8}},
      {"a neighbour on its right", {{7, 1, 2, 3}}, {}, {0, 0, 7, 8}},
      {"one that meets its rows by 0.005 only", {{7, 4.995, 2, 2}}, {}, {0, 0, 10, 4.995}},
      {"one below, inside the band", {{0.5, 6, 2, 1}}, {}, {0, 0, 10, 6}},
      {"a neighbour on its left, then one above beyond it", {{0, 2, 2, 3}, {0.5, 0, 1, 1.5}}, {}, {2, 0, 8, 8}},
      {"a decoration", {}, {{{7, 2, 2, 2}, false}}, {0, 0, 10, 8}},
      {"a layout block", {}, {{{7, 2, 2, 2}, true}}, {0, 0, 7, 8}},
      {"the photo's own other box", {}, {}, {0, 0, 10, 8}},
  };
  for (const auto& c : rows) {
    album::Spread sp = s;
    for (const auto& a : c.boxes) {
      album::PhotoBox o = boxOf(2, 0);
      o.area = a;
      sp.boxes.push_back(o);
    }
    for (const auto& [a, layout] : c.blocks) {
      album::Block b;
      b.area = a;
      b.layout = layout;
      sp.blocks.push_back(b);
    }
    // This box has the same photo id as the one measured and must not bound it, though a box of
    // photo 2 in that place would.
    if (c.what == "the photo's own other box") {
      album::PhotoBox o = box;
      o.area = {7, 2, 2, 2};
      sp.boxes.push_back(o);
    }
    SCOPED_TRACE(c.what);
    expectArea(spaceRound(spec, sp, box), c.want);
  }
  // A box centred on the fold belongs to the right page.
  album::PhotoBox onFold = box;
  // The centre is 9 + 1 = 10, exactly the fold. The space runs to the right edge at 20 but starts
  // at the box's own left edge, 9, so it is 11 wide and still contains the box.
  onFold.area = {9, 2, 2, 2};
  expectArea(spaceRound(spec, s, onFold), {9, 0, 11, 8});
}

}  // namespace
}  // namespace studio
