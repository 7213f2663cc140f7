/*
 * Checks the layout, background, ornament and focus resets on small albums opened in a Service.
 * The tests alter an album by hand, open it, send the request or call the edit directly, and then
 * read back the album, the reply or the undo labels. Block positions and ornament names double as
 * identities, so a check can tell which item survived and where it came from.
 */
#include <gtest/gtest.h>

#include "album/focus.h"
#include "studio/edit/box_edits.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/print_finishes.h"

namespace studio {
namespace {

using namespace boxtest;

// Lays every look as the plain arrangement, named after the look.
struct plainLooks : decoratedLooks {
  // Stands in for the real decorated layouts. The boxes come from the caller's respace function,
  // so the look changes the option's name and style but not the arrangement: "polaroids" gives the
  // style "design:polaroids".
  std::optional<spread::Option> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>&,
                                                const std::vector<int64_t>& ids, std::string_view look, int64_t,
                                                const respaceFn& respace) const override {
    // Without photos there is nothing to arrange, so no option is offered.
    if (ids.empty()) return std::nullopt;
    spread::Option o;
    o.Name = std::string(look);
    o.Style = "design:" + std::string(look);
    o.Boxes = respace(spec);
    return o;
  }
};

TEST(ResetLayout, TheAlbumsSpacingAndTheFirstLayoutForItsPhotos) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  // Gives the spread spacing of its own, which the reset must remove so that the album's spacing
  // applies again.
  a.spreads[1].spacing = album::Spacing{{2, 1, false}, {2, 1, false}};
  a.spreads[1].layoutName = "Custom";
  // Puts the first box at x 0.1, outside the margin checked below, so a box left where it was
  // would fail the test.
  a.spreads[1].boxes[0].area = {0.1, 0.1, 1, 1};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/1/reset-layout").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  EXPECT_FALSE(s.spacing.has_value());
  EXPECT_NE(s.layoutName, "Custom");
  // The reset rearranges the spread but must end with these photos on it, in this order.
  EXPECT_EQ(photoIDsOn(svc.s->sess, 1), (std::vector<int64_t>{1, 11}));
  // The margin is 0.5 and the slack 0.05, so any box starting left of 0.45 fails.
  for (const auto& b : s.boxes) EXPECT_GE(b.area.x, 0.5 - 0.05) << "inside the album's margin";
}

TEST(ResetLayout, PutsTheMadeFinishBackOrTakesItOff) {
  struct row {
    std::string kind, design, madeDesign, want;
  };
  // A row holds the page kind, the design before the reset, the design the spread was made with,
  // and the design expected after it. For example, "taped" made as "polaroids" ends as
  // "polaroids", while "taped" made as "textured" ends with no design.
  const std::vector<row> rows = {
      {"", "taped", "polaroids", "polaroids"},
      {"", "taped", "textured", ""},
      {"", "taped", "taped", "taped"},
      {"", "", "clipped", "clipped"},
      {"opening", "", "polaroids", ""},  // no finish on an opening page: the reset stands without it
  };
  for (const auto& c : rows) {
    Service svc;
    // The stub is put in before the album opens, so the reset finds it when it asks for a
    // decorated layout.
    svc.s->sess.looks = std::make_shared<plainLooks>();
    album::Album a = editAlbum({"cover", c.kind});
    a.spreads[1].design = c.design;
    a.spreads[1].madeDesign = c.madeDesign;
    svc.open(a);
    ASSERT_EQ(svc.post("/api/spreads/1/reset-layout").status, 200);
    EXPECT_EQ(svc.albumNow().spreads[1].design, c.want) << c.design << " made as " << c.madeDesign;
  }
}

// The x position is the block's mark in the checks below; the rest of its area is the same for
// each block.
album::Block blockAt(double x, bool held) {
  album::Block b;
  b.area = {x, 1, 1, 1};
  b.held = held;
  return b;
}

album::Ornament ornament(std::string name) {
  album::Ornament o;
  o.name = std::move(name);
  return o;
}

TEST(ResetBackground, TheMadeLookOrWhitePaperWithTheHeldBlocksFirst) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  // Both spreads start with the same dressing, so any difference after the reset comes from the
  // made look that only the second one has.
  for (auto& s : a.spreads) {
    s.background = "#112233";
    s.rightPaper = "#445566";
    s.pattern = album::Pattern{};
    s.ornaments = {ornament("leaf")};
    s.blocks = {blockAt(1, false), blockAt(2, true)};
  }
  album::Look made;
  made.background = "#EEEEEE";
  made.ornaments = {ornament("rose")};
  made.blocks = {blockAt(3, false), blockAt(4, true)};
  a.spreads[1].made = made;
  svc.open(a);

  // The album view makes the held things again from the prints, so the reset is looked at before it.
  {
    // The edit is called directly here, without the route wrapper that would take the album lock,
    // so the test takes it. The inner scope releases it before the later post, whose wrapper takes
    // the lock itself.
    std::lock_guard lock(svc.s->mu);
    resetBackground(svc.s->sess, 0);
    resetBackground(svc.s->sess, 1);
  }
  const album::Album now = svc.albumNow();
  const album::Spread& plain = now.spreads[0];
  EXPECT_EQ(plain.background, "");
  EXPECT_EQ(plain.rightPaper, "");
  EXPECT_FALSE(plain.pattern.has_value());
  EXPECT_TRUE(plain.ornaments.empty());
  // With no made look, the unheld block at x 1 goes and the held one at x 2 stays.
  ASSERT_EQ(plain.blocks.size(), 1u);
  EXPECT_EQ(plain.blocks[0].area.x, 2);

  const album::Spread& dressed = now.spreads[1];
  EXPECT_EQ(dressed.background, "#EEEEEE");
  ASSERT_EQ(dressed.ornaments.size(), 1u);
  EXPECT_EQ(dressed.ornaments[0].name, "rose");
  // Of the four blocks, the spread's unheld one at 1 and the made look's held one at 4 are left
  // out, which leaves 2 and 3.
  ASSERT_EQ(dressed.blocks.size(), 2u);
  EXPECT_EQ(dressed.blocks[0].area.x, 2);  // its own held block first
  EXPECT_EQ(dressed.blocks[1].area.x, 3);  // then the made look's own
  // The reset copies from the made look without using it up, so it can be run again, as the post
  // below does.
  EXPECT_EQ(dressed.made, made);
  ASSERT_EQ(svc.post("/api/spreads/1/background/reset").status, 200);
  EXPECT_EQ(svc.labels().back(), "Background put back on spread 2");
}

// The first spread has no made look, so its leaf stays, yet the request still succeeds and adds an
// undo step because the handler stores the step before it restores anything.
TEST(RestoreOrnaments, OnlyFromAMadeLookButAlwaysAStep) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  a.spreads[0].ornaments = {ornament("leaf")};
  a.spreads[1].ornaments = {ornament("leaf")};
  a.spreads[1].background = "#123456";
  album::Look made;
  made.ornaments = {ornament("rose"), ornament("fern")};
  a.spreads[1].made = made;
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/0/ornaments/restore").status, 200);
  ASSERT_EQ(svc.post("/api/spreads/1/ornaments/restore").status, 200);
  const album::Album now = svc.albumNow();
  ASSERT_EQ(now.spreads[0].ornaments.size(), 1u);
  EXPECT_EQ(now.spreads[0].ornaments[0].name, "leaf");
  ASSERT_EQ(now.spreads[1].ornaments.size(), 2u);
  // Only the ornaments are taken from the made look; the spread's own background stays although
  // the made look sets none.
  EXPECT_EQ(now.spreads[1].background, "#123456");
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Put the flowers and drawings back on spread 1",
                                                     "Put the flowers and drawings back on spread 2"}));
}

TEST(Recentre, TheAutomaticFocusWithoutZoomOrTilt) {
  Service svc;
  album::Album a = editAlbum({"cover", "", ""});
  album::PhotoBox& b = a.spreads[2].boxes[0];
  // The box is 3 wide and 5 high, which gives the 3/5 ratio used for the expected focus. Zoom,
  // tilt, focus and crop all get values that show whether the recentring touched them.
  b.area = {1, 1, 3, 5};
  b.zoom = 2.5;
  b.tilt = 4;
  b.focusX = 0.1;
  b.focusY = 0.9;
  b.crop = 0.3;
  svc.open(a);
  // Photo 4 isn't on this spread, so the request is refused by photo id even though the spread
  // itself exists.
  expectRefused(svc.post("/api/spreads/2/recentre", R"({"photoId":4})"), "that photo isn't on this spread");
  ASSERT_EQ(svc.post("/api/spreads/2/recentre", R"({"photoId":2})").status, 200);
  const album::PhotoBox got = svc.albumNow().spreads[2].boxes[0];
  auto [fx, fy] = album::FocusFor(3.0 / 5.0, a.photos[2]);
  EXPECT_EQ(got.focusX, fx);
  EXPECT_EQ(got.focusY, fy);
  EXPECT_EQ(got.zoom, 0);
  EXPECT_EQ(got.tilt, 0);
  // The box keeps its place, size and crop; only the focus, zoom and tilt are reset.
  EXPECT_EQ(got.area, b.area);
  EXPECT_EQ(got.crop, 0.3);
  EXPECT_EQ(svc.labels().back(), "Centred a photo on spread 2");
  EXPECT_EQ(svc.albumNow().spreads[2].layoutName, "One");
}

TEST(Centres, EveryBoxByPhotoIdAndNoUndoStep) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  a.spreads[0].boxes.clear();
  a.spreads[1].boxes = {boxOf(3, 1), boxOf(12, 6)};
  // An area 2 wide and 4 high gives the ratio 0.5 passed to FocusFor below.
  a.spreads[1].boxes[1].area = {6, 1, 2, 4};
  svc.open(a);
  Response empty = svc.get("/api/spreads/0/centres");
  EXPECT_EQ(empty.status, 200);
  // A spread without boxes must answer an empty object, not null, followed by the line end.
  EXPECT_EQ(empty.body, "{}\n");

  core::json::Value v = bodyOf(svc.get("/api/spreads/1/centres"));
  ASSERT_TRUE(v.is_object());
  ASSERT_EQ(v.size(), 2u);
  auto [fx, fy] = album::FocusFor(0.5, a.photos[12]);
  EXPECT_EQ(v["12"][0].get<double>(), fx);
  EXPECT_EQ(v["12"][1].get<double>(), fy);
  EXPECT_TRUE(v.contains("3"));
  // Reading the centres must leave the undo history as it was.
  EXPECT_TRUE(svc.labels().empty());
}

}  // namespace
}  // namespace studio
