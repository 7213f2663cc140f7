/*
 * Drives the editor through its HTTP-style requests to check how hand-drawn empty frames are
 * stored and filled, and how a saved design pairs photos with its frames. Tests put a known state
 * straight into the session under its lock, post a request, then read the album back and compare
 * areas, names, flags or undo labels. Refusals must also leave the spread's JSON as it was. The
 * second fixture reuses the first one's helpers but opens an album with photos of very different
 * shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "studio/box_edits_testing.h"
#include "studio/edit/drawn_frames.h"
#include "studio/edit/my_designs.h"

namespace studio {
namespace {

using namespace boxtest;

// A 12 × 12 album of three spreads; photo i (aspect 1.5) sits on spread i in a 4 × 4 box at x 1.
struct DrawnFrames : ::testing::Test {
  Service svc;
  void SetUp() override { svc.open(albumOf({"", "", ""})); }

  void drawn(int64_t spread, std::vector<album::Area> slots) {
    // The session is written here directly, past any request, so the service's mutex has to be
    // held for the write.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[static_cast<size_t>(spread)].slots = std::move(slots);
  }
  album::Spread spread(size_t i) { return svc.albumNow().spreads[i]; }
  // The spread as JSON, without the key that the first album view hands out.
  std::string spreadText(size_t i) {
    // This is a copy, so clearing its key leaves the open album alone.
    album::Spread s = spread(i);
    s.key.clear();
    return core::json::to_text(s);
  }
};

TEST_F(DrawnFrames, NoFrameWorthKeepingOnlyClearsTheEmptyFrames) {
  // The second body's frame is only 0.2 wide and is dropped, not widened; the 0.4 high frame in
  // the next test is kept and grows to 0.5.
  for (const char* body : {R"({"slots":[]})", R"({"slots":[{"x":2,"y":2,"width":0.2,"height":5}]})"}) {
    drawn(1, {{14, 1, 4, 4}});
    const std::string before = spreadText(1);
    ASSERT_EQ(svc.post("/api/spreads/1/slots", body).status, 200) << body;
    EXPECT_TRUE(spread(1).slots.empty()) << body;
    // The post removed the frame, so it is put back first: any difference left in the JSON is then
    // something else the request changed.
    drawn(1, {{14, 1, 4, 4}});
    EXPECT_EQ(spreadText(1), before) << body << ": no \"Custom\", no drawn flag, no spacing";
  }
}

TEST_F(DrawnFrames, NewFramesReplaceTheOldOnesAndMakeTheSpreadADrawnOne) {
  drawn(1, {{14, 1, 4, 4}, {19, 1, 4, 4}});
  ASSERT_EQ(svc.post("/api/spreads/1/slots", R"({"slots":[{"x":20,"y":-3,"width":8,"height":0.4}]})").status, 200);
  album::Spread s = spread(1);
  ASSERT_EQ(s.slots.size(), 1u);
  // The spread is 24 wide (two 12 in pages), so a frame 8 wide at x 20 would end at 28 and moves
  // left to 16. The y of -3 becomes 0 and the height of 0.4 grows to 0.5.
  expectArea(s.slots[0], {16, 0, 8, 0.5});
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_TRUE(s.drawn);
  // The label counts spreads from 1, so index 1 reads as spread 2, and the whole request leaves a
  // single undo step.
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Drew boxes on spread 2"}));
}

TEST_F(DrawnFrames, TheGapDrawnBesideABoxBecomesThatPagesGap) {
  // The photo's box runs from x 1 to 5, so a frame starting at 5.4 leaves a gap of 0.4 on the left
  // page.
  ASSERT_EQ(svc.post("/api/spreads/0/slots", R"({"slots":[{"x":5.4,"y":1,"width":4,"height":4}]})").status, 200);
  const album::Album a = svc.albumNow();
  ASSERT_TRUE(a.spreads[0].spacing.has_value());
  EXPECT_NEAR(a.spreads[0].spacing->left.gap, 0.4, 1e-9);
  EXPECT_EQ(a.spreads[0].spacing->left.margin, a.spec.margin);
  // Nothing was drawn on the right page, so it takes the album's own margin, gap and fill.
  EXPECT_EQ(a.spreads[0].spacing->right, (album::PageSpacing{a.spec.margin, a.spec.gap, a.spec.fill}));
}

TEST_F(DrawnFrames, PhotosFillTheFramesFromTheOneDroppedOnRoundToTheFirst) {
  const std::vector<album::Area> frames{{13, 1, 3, 3}, {17, 1, 3, 3}, {13, 5, 3, 3}, {17, 5, 3, 3}};
  drawn(0, frames);
  // Starting at slot 2 of four, the three photos go to slots 2, 3 and 0, which leaves slot 1
  // empty. The new boxes follow the existing one in that order.
  ASSERT_EQ(svc.post("/api/spreads/0/fill-slot", R"({"photoIds":[1,2,0],"slot":2})").status, 200);
  album::Spread s = spread(0);
  ASSERT_EQ(s.boxes.size(), 4u);
  EXPECT_EQ(s.boxes[1].photoId, 1);
  expectArea(s.boxes[1].area, frames[2]);
  EXPECT_EQ(s.boxes[2].photoId, 2);
  expectArea(s.boxes[2].area, frames[3]);
  EXPECT_NE(s.boxes[3].photoId, 0) << "photo 0 is on the spread already, so a copy goes in";
  expectArea(s.boxes[3].area, frames[0]);
  ASSERT_EQ(s.slots.size(), 1u);
  expectArea(s.slots[0], frames[1]);
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_TRUE(s.drawn);
}

// Each body breaks one rule. A slot index past the end is reported as a vanished box even when no
// frame is left, ahead of the count message. The bad photo numbers come with enough frames, so the
// count can't be the reason for the refusal.
TEST_F(DrawnFrames, FillingRefusals) {
  struct Case {
    std::vector<album::Area> frames;
    const char* body;
    const char* error;
  };
  const album::Area f{13, 1, 3, 3};
  const std::vector<Case> cases{
      {{f}, R"({"photoIds":[1,2],"slot":0})",
       "there is 1 empty box for 2 photos. Draw more boxes, or drop fewer photos"},
      {{f, f}, R"({"photoIds":[0,1,2],"slot":0})",
       "there are 2 empty boxes for 3 photos. Draw more boxes, or drop fewer photos"},
      {{f}, R"({"photoIds":[1],"slot":1})", "that box isn't on this spread any more"},
      {{}, R"({"photoIds":[1],"slot":0})", "that box isn't on this spread any more"},
      {{f, f}, R"({"photoIds":[1,3],"slot":0})", "there is no photo with that number"},
      {{f, f}, R"({"photoIds":[-1],"slot":0})", "there is no photo with that number"},
  };
  for (const Case& c : cases) {
    drawn(0, c.frames);
    const std::string before = spreadText(0);
    expectRefused(svc.post("/api/spreads/0/fill-slot", c.body), c.error);
    EXPECT_EQ(spreadText(0), before) << c.body;
  }
}

TEST(Plural, OneIsSingular) {
  EXPECT_EQ(plural(1, "photo", "photos"), "photo");
  EXPECT_EQ(plural(0, "photo", "photos"), "photos");
  EXPECT_EQ(plural(2, "photo", "photos"), "photos");
}

// Photos of other shapes: a panorama (3:1), a wide one (5:2), a square and one whose size is
// unknown.
struct Shapes : DrawnFrames {
  // Photos 2 and 3 are appended in order so that each ID equals its position in the list. Photo 3
  // loses its width and height as well as its aspect, so no shape can be worked out from its size.
  void SetUp() override {
    album::Album a = albumOf({"", ""});
    a.photos[0].Aspect = 3;
    a.photos[1].Aspect = 2.5;
    a.photos.push_back(photoAt(2, "/shoot/IMG_2.jpg"));
    a.photos[2].Aspect = 1;
    a.photos.push_back(photoAt(3, "/shoot/IMG_3.jpg"));
    a.photos[3].Aspect = 0;
    a.photos[3].Width = 0;
    a.photos[3].Height = 0;
    svc.open(a);
  }
  void useLayout(int64_t spread, std::vector<int64_t> ids, std::vector<album::Area> frames) {
    {
      // The inner block ends the lock before the request below is posted.
      std::lock_guard lock(svc.s->mu);
      auto& boxes = svc.s->sess.design->spreads[static_cast<size_t>(spread)].boxes;
      boxes.clear();
      for (int64_t id : ids) boxes.push_back(boxOf(id, 1));
    }
    myDesign d;
    d.id = "eeeeeeeeeeee";
    d.name = "Mine";
    d.frames = std::move(frames);
    // A failed ASSERT here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(svc.s->layouts.saveDesigns({d}));
    ASSERT_EQ(svc.post(fmt::format("/api/spreads/{}/apply-design", spread), R"({"id":"eeeeeeeeeeee"})").status, 200);
  }
  // The photos of the spread's boxes in box order and the width of each box.
  std::vector<std::pair<int64_t, double>> boxesOn(size_t i) {
    std::vector<std::pair<int64_t, double>> out;
    // Rounding to a millionth of an inch lets the tests compare widths with plain equality.
    for (const auto& b : spread(i).boxes) out.emplace_back(b.photoId, std::round(b.area.width * 1e6) / 1e6);
    return out;
  }
};

using photoWidths = std::vector<std::pair<int64_t, double>>;

TEST_F(Shapes, APanoramaChoosesFirstAndTakesTheWideFrame) {
  // A square frame (6 × 6 in) listed before a wide one (18 × 6 in), the square photo first.
  useLayout(0, {2, 0}, {{0.02, 0.1, 0.25, 0.5}, {0.3, 0.1, 0.75, 0.5}});
  // Frames are shares of the 24 × 12 spread: 0.75 gives 18 and 0.25 gives 6. The boxes come out in
  // the order the photos chose, so the panorama is now first although the square photo was listed
  // first.
  EXPECT_EQ(boxesOn(0), (photoWidths{{0, 18}, {2, 6}}));
  album::Spread s = spread(0);
  EXPECT_EQ(s.layoutName, "Mine");
  EXPECT_TRUE(s.slots.empty());
}

TEST_F(Shapes, APhotoOfUnknownSizeIsMatchedAsASquare) {
  // The 5:2 photo chooses first and takes the wide frame; the unknown one is left the square.
  useLayout(1, {3, 1}, {{0.02, 0.1, 0.75, 0.5}, {0.8, 0.1, 0.25, 0.5}});
  EXPECT_EQ(boxesOn(1), (photoWidths{{1, 18}, {3, 6}}));
  // An aspect of 0 used as a divisor would show up here as an infinite or NaN crop or focus.
  for (const auto& b : spread(1).boxes) EXPECT_TRUE(std::isfinite(b.crop) && std::isfinite(b.focusX)) << b.photoId;
}

}  // namespace
}  // namespace studio
