/*
 * Checks the spread tools, and the album's style and bleed, mostly by posting requests to a
 * service and reading the album back afterwards. Most tests build a Fixture, whose callback
 * arranges spread 1 before the album is opened; from then on the album changes only through
 * requests. Refusals are checked by status and message, and often by the album staying as it was.
 * Two helpers, mirroredLook and looksSame, are also called directly, where many small cases are
 * easier to list than to post.
 */
#include "studio/edit/spread_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "covers/held.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/joining_testing.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;
using jointest::at;

// On a 12x12 album (margin 0.54, gutter 0.75, safe zone 0.5) the left page's mirror stands at
// x 5.875 with boxes kept within 0.54 ... 10.71; the right page's at 18.125 within 13.29 ... 23.46.

album::TextBox textAt(int64_t id, double x) {
  // Every text is 2 wide, so on the 24 wide spread one at x 2 mirrors to 24 - 2 - 2 = 20.
  album::TextBox t;
  t.id = id;
  t.area = {x, 9, 2, 1};
  t.text = "words";
  return t;
}

// A cover and two plain spreads over photos 0 to 11; spread 1 is set up by the test.
struct Fixture {
  Service svc;

  explicit Fixture(const std::function<void(album::Spread&)>& setUp = {}) {
    album::Album a = albumOf({"cover", "", ""});
    // Photos from 3 on are added here so that tests can place ids up to 11 in boxes.
    for (int64_t i = 3; i < 12; ++i) a.photos.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
    // Runs before open, so the service takes the arrangement as the album's starting state and no
    // undo step is made for it.
    if (setUp) setUp(a.spreads[1]);
    svc.open(a);
  }
  // Returns a copy of the spread as it is now. One taken before a post keeps the old state to
  // compare with; to see the result, call it again.
  album::Spread spread(int64_t i) { return svc.albumNow().spreads[static_cast<size_t>(i)]; }
  Response post(int64_t spread, std::string_view tool, std::string body = {}) {
    return svc.post("/api/spreads/" + std::to_string(spread) + "/" + std::string(tool), std::move(body));
  }
};

// Undo steps give spreads keys; the tests compare what the tools change.
album::Album withoutKeys(album::Album a) {
  // The album comes in by value, so clearing the keys leaves the caller's copy as it was.
  for (auto& s : a.spreads) s.key.clear();
  return a;
}

std::vector<int64_t> photosOn(const album::Spread& s) {
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  return ids;
}

// ---- duplicate ----

TEST(DuplicateSpread, TheClosingPageGivesAnOrdinarySpreadNumberedOnAfterTheAlbumsTexts) {
  // The source is the closing page at index 3. The copy goes in after it, at index 4, and takes
  // the ordinary kind, so the album still has one closing page.
  Service svc;
  album::Album a = albumOf({"cover", "", "", "closing"});
  a.spreads[1].texts = {textAt(9, 1)};
  a.spreads[3].texts = {textAt(2, 1), textAt(4, 14)};
  a.spreads[3].key = "closingkey01";
  svc.open(a);

  Response res = svc.post("/api/spreads/3/duplicate");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", "", "", "closing", ""}));
  album::Album now = svc.albumNow();
  const album::Spread& copy = now.spreads[4];
  ASSERT_EQ(copy.texts.size(), 2u);
  // New text ids follow the highest in the whole album, not on the copied spread: that is 9 on
  // spread 1, so the copies of 2 and 4 become 10 and 11. Numbering on from 4 would in time give an
  // id that spread 1 already uses.
  EXPECT_EQ(copy.texts[0].id, 10);
  EXPECT_EQ(copy.texts[1].id, 11);
  EXPECT_EQ(now.spreads[3].texts[0].id, 2);
  EXPECT_EQ(copy.index, 4);
  EXPECT_EQ(photosOn(copy), photosOn(now.spreads[3]));

  core::json::Value view = bodyOf(res);
  EXPECT_EQ(view["spreads"][3]["key"], "closingkey01");
  const std::string copyKey = view["spreads"][4]["key"].get<std::string>();
  // The copy needs a key of its own, and the source must keep the one it had.
  EXPECT_FALSE(copyKey.empty());
  EXPECT_NE(copyKey, "closingkey01");
  EXPECT_EQ(svc.labels().back(), "Copied the closing page");
}

TEST(DuplicateSpread, TheCoverIsRefusedAndTheSecondPlainSpreadIsNamedInTheLabel) {
  Service svc;
  svc.open(albumOf({"cover", "", "", ""}));
  Response refused = svc.post("/api/spreads/0/duplicate");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "{\"error\":\"the cover can't be copied\"}\n");
  EXPECT_EQ(svc.albumNow().spreads.size(), 4u);

  ASSERT_EQ(svc.post("/api/spreads/2/duplicate").status, 200);
  // The cover at index 0 takes no number, so index 2 is the second plain spread and is named
  // "spread 2".
  EXPECT_EQ(svc.labels().back(), "Copied spread 2");
  EXPECT_EQ(svc.albumNow().spreads.size(), 5u);
  // The count in the spec has to follow the list of spreads.
  EXPECT_EQ(svc.albumNow().spec.spreads, 5);
}

// ---- mirroring the whole spread ----

void dressed(album::Spread& s) {
  // Gives the spread one of each thing the mirror has to handle, placed or turned off centre so
  // that a part left unmirrored shows up in the comparison.
  album::PhotoBox b = at(1, 1, 1, 4, 3);
  b.rotate = 5;
  b.focusX = 0.25;
  b.flip = true;
  b.holders = {album::Holder{"tape", 0.25, false, 10, ""}};
  s.boxes = {b, at(3, 13.5, 2, 5, 5)};
  s.texts = {textAt(1, 2)};
  s.texts[0].rotate = -7.5;
  s.background = "#112233";
  s.rightPaper = "#445566";
  s.pattern = album::Pattern{"dots", "#000000", 0.5, 1, "left"};
  s.backdrop = album::Backdrop{3, "right", 0.5, 0.5, 0.5, 0.5};
  s.texture = album::Texture{"linen", 0.5, ""};
  album::Block block;
  block.area = {0.5, 0.5, 2, 1};
  block.rotate = 3;
  s.blocks = {block};
  album::Ornament o;
  o.name = "leaf";
  o.area = {20, 10, 1, 1};
  s.ornaments = {o};
  s.spacing = album::Spacing{{0.25, 0.125, false}, {1, 0.5, true}};
  // Taken after the parts above are set, so the made look holds the same blocks. Its right paper
  // is cleared to cover a look with one paper for both pages.
  album::Look made = s.LookNow();
  made.background = "#778899";
  made.rightPaper.clear();
  s.made = made;
  // The tape drawn as every album view draws it.
  covers::holdOn(s);
}

// On the 24 wide spread a mirrored x is 24 - x - width, and turns change sign. The second flip
// must restore the starting state exactly, so the numbers are compared without a tolerance.
TEST(FlipSpread, MirrorsEverythingAcrossTheFoldAndTwiceGivesItBack) {
  Fixture f(dressed);
  const album::Spread before = f.spread(1);

  ASSERT_EQ(f.post(1, "flip").status, 200);
  album::Spread once = f.spread(1);
  // 24 - 1 - 4 = 19; y and the size stay.
  EXPECT_EQ(once.boxes[0].area, (album::Area{19, 1, 4, 3}));
  EXPECT_EQ(once.boxes[0].rotate, -5);
  // The box moves but the picture inside it is not mirrored, so the focus and the photo's own flip
  // stay as they were.
  EXPECT_EQ(once.boxes[0].focusX, 0.25);
  EXPECT_TRUE(once.boxes[0].flip);
  // A holder's place runs along the print as a fraction, so 0.25 becomes 1 - 0.25 = 0.75 and its
  // turn of 10 becomes -10.
  EXPECT_EQ(once.boxes[0].holders[0].at, 0.75);
  EXPECT_EQ(once.boxes[0].holders[0].turn, -10);
  EXPECT_EQ(once.texts[0].area.x, 20);
  EXPECT_EQ(once.texts[0].rotate, 7.5);
  EXPECT_EQ(once.background, "#445566");
  EXPECT_EQ(once.rightPaper, "#112233");
  EXPECT_EQ(once.pattern->page, "right");
  EXPECT_EQ(once.backdrop->page, "left");
  // A texture without a page has no side to change, unlike the pattern and the backdrop above.
  EXPECT_EQ(once.texture->page, "");
  EXPECT_EQ(once.blocks[0].area, (album::Area{21.5, 0.5, 2, 1}));
  EXPECT_EQ(once.blocks[0].rotate, -3);
  EXPECT_EQ(once.ornaments[0].area.x, 3);
  EXPECT_EQ(once.spacing->left, before.spacing->right);
  // With no right paper the made look has nothing to swap, so its background stays while its block
  // still moves to 24 - 0.5 - 2 = 21.5.
  EXPECT_EQ(once.made->background, "#778899");
  EXPECT_EQ(once.made->blocks[0].area.x, 21.5);
  EXPECT_EQ(once.layoutName, "Custom");
  EXPECT_EQ(f.svc.labels().back(), "Swapped the left and right pages of spread 1");

  ASSERT_EQ(f.post(1, "flip").status, 200);
  album::Spread twice = f.spread(1);
  EXPECT_EQ(twice.boxes, before.boxes);
  EXPECT_EQ(twice.texts, before.texts);
  EXPECT_EQ(core::json::to_text(twice.LookNow()), core::json::to_text(before.LookNow()));
  EXPECT_EQ(twice.spacing, before.spacing);
  EXPECT_EQ(twice.slots, before.slots);
  // The made look had no right paper: its papers stay as they are.
  EXPECT_EQ(twice.made, before.made);
}

// An empty right paper means both pages share the background, so there is nothing to swap.
// Otherwise the two trade places, with an empty background counted as #FFFFFF: "" and #203040
// become #203040 and #FFFFFF. If both come out the same, as with "" and #FFFFFF, the right paper
// is cleared again.
TEST(FlipSpread, PapersChangePagesAndAnEmptyBackgroundIsWhitePaper) {
  struct paperCase {
    std::string background, rightPaper;
    std::string wantBackground, wantRight;
  };
  const paperCase cases[] = {
      {"", "#203040", "#203040", "#FFFFFF"},
      {"", "#FFFFFF", "#FFFFFF", ""},
      {"#112233", "#445566", "#445566", "#112233"},
      {"#abcdef", "#abcdef", "#abcdef", ""},
      {"#AAAAAA", "", "#AAAAAA", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    album::Look look;
    look.background = c.background;
    look.rightPaper = c.rightPaper;
    album::Look m = mirroredLook(24, look);
    EXPECT_EQ(m.background, c.wantBackground) << c.background << " | " << c.rightPaper;
    EXPECT_EQ(m.rightPaper, c.wantRight) << c.background << " | " << c.rightPaper;
  }

  // The first case once more through the route, to show that the spread's own papers follow the
  // same rule.
  Fixture f([](album::Spread& s) { s.rightPaper = "#203040"; });
  ASSERT_EQ(f.post(1, "flip").status, 200);
  EXPECT_EQ(f.spread(1).background, "#203040");
  EXPECT_EQ(f.spread(1).rightPaper, "#FFFFFF");
}

// ---- mirroring one page ----

TEST(FlipPage, RefusalsComeBeforeAnyChange) {
  // Each case must answer 400 with its own message. In the last one the box from x 10 to 14
  // crosses the fold at 12, so the left page can't be mirrored without it.
  struct refusal {
    std::string name;
    int64_t spread;
    std::string page;
    std::vector<album::PhotoBox> boxes;
    std::string want;
  };
  const refusal cases[] = {
      {"no page", 1, "top", {at(1, 1, 1, 3, 3)}, "choose the left or right page"},
      {"the cover", 0, "left", {}, "the cover keeps its own photos: drop a photo onto one of them to swap it in"},
      // Centred on the mirror both ways.
      {"symmetric both ways", 1, "left", {at(1, 3.875, 4, 4, 4)}, "this page looks the same flipped"},
      {"no photos on the page", 1, "right", {at(1, 1, 1, 3, 3)}, "this page looks the same flipped"},
      {"across the fold", 1, "left", {at(1, 1, 1, 3, 3), at(3, 10, 1, 4, 4)},
       "a photo crosses the fold, so swap the pages instead"},
  };
  for (const auto& c : cases) {
    Fixture f([&](album::Spread& s) { s.boxes = c.boxes; });
    const album::Album before = f.svc.albumNow();
    Response res = f.post(c.spread, "flip-page", "{\"page\":\"" + c.page + "\"}");
    EXPECT_EQ(res.status, 400) << c.name;
    EXPECT_EQ(errorOf(res), c.want) << c.name;
    // The undo step is stored before flipPage can refuse, so a refused request may still have
    // given the spreads keys; they are cleared before comparing.
    EXPECT_EQ(spreadsJSON(withoutKeys(f.svc.albumNow())), spreadsJSON(before)) << c.name;
  }
}

// Mirrors around x 5.875, so a new x is 11.75 - x - width: the photo goes from 2 to 11.75 - 2 - 3
// = 6.75 and the text from 2 to 7.75. Whatever stands on the right page must not move.
TEST(FlipPage, SideToSideMovesThePagesArrangementAndLeavesTheRest) {
  Fixture f([](album::Spread& s) {
    album::PhotoBox b = at(1, 2, 1, 3, 3);
    b.rotate = 4;
    b.holders = {album::Holder{"pin", 0.25, false, 10, ""}};
    s.boxes = {b, at(3, 14, 2, 4, 6)};
    s.texts = {textAt(1, 2), textAt(2, 15)};
    s.texts[0].rotate = 2;
    album::Block ours, loose;
    ours.area = {0.5, 5, 1, 1};
    // Only a block marked as part of the layout moves with the page; the one without the mark must
    // stay where it is.
    ours.layout = true;
    ours.rotate = 6;
    loose.area = {0.5, 8, 1, 1};
    s.blocks = {ours, loose};
    album::Ornament o;
    o.name = "leaf";
    o.area = {2, 2, 1, 1};
    s.ornaments = {o};
    s.background = "#101010";
  });
  const album::Spread before = f.spread(1);
  ASSERT_EQ(f.post(1, "flip-page", R"({"page":"left"})").status, 200);
  album::Spread s = f.spread(1);
  EXPECT_EQ(s.boxes[0].area, (album::Area{6.75, 1, 3, 3}));
  EXPECT_EQ(s.boxes[0].rotate, -4);
  EXPECT_EQ(s.boxes[0].holders[0].at, 0.75);
  EXPECT_EQ(s.boxes[0].holders[0].turn, -10);
  EXPECT_EQ(s.boxes[1], before.boxes[1]);
  EXPECT_EQ(s.texts[0].area.x, 7.75);
  EXPECT_EQ(s.texts[0].rotate, -2);
  EXPECT_EQ(s.texts[1], before.texts[1]);
  // Held to the page's inner margin line, 10.71.
  EXPECT_EQ(s.blocks[0].area.x, (12 - 0.54 - 0.75) - 1);
  // A block keeps its turn here, unlike the photo and the text, whose turns change sign.
  EXPECT_EQ(s.blocks[0].rotate, 6);
  EXPECT_EQ(s.blocks[1], before.blocks[1]);
  // The pin is drawn again where the print now stands; the leaf stays.
  EXPECT_EQ(unheld(s.ornaments), before.ornaments);
  EXPECT_EQ(s.background, "#101010");
  EXPECT_EQ(s.layoutName, "Custom");
}

// The mirror at 18.125 sends the box at 13.5 to 36.25 - 13.5 - 4 = 18.75 and the other one back to
// 13.5. Side to side the page would look the same, so it is turned over instead: y goes from 1 to
// 12 - 1 - 4 = 7.
TEST(FlipPage, APageSymmetricSideToSideTurnsTopToBottom) {
  Fixture f([](album::Spread& s) {
    album::PhotoBox b = at(1, 13.5, 1, 4, 4);
    b.holders = {album::Holder{"tape", 0.25, false, 10, ""}};
    s.boxes = {b, at(3, 18.75, 1, 4, 4)};
  });
  ASSERT_EQ(f.post(1, "flip-page", R"({"page":"right"})").status, 200);
  album::Spread s = f.spread(1);
  EXPECT_EQ(s.boxes[0].area, (album::Area{13.5, 7, 4, 4}));
  EXPECT_EQ(s.boxes[1].area, (album::Area{18.75, 7, 4, 4}));
  // Top to bottom leaves the place along the print alone, but the turn still changes sign.
  EXPECT_EQ(s.boxes[0].holders[0].at, 0.25);
  EXPECT_EQ(s.boxes[0].holders[0].turn, -10);
}

// A shift of 0.049 still counts as the same and 0.051 does not. An empty list counts as the same
// whatever the flip does, which fits the refusal of a page without photos.
TEST(FlipPage, LooksSameAllowsLessThanAFiftiethOfAnInch) {
  auto shift = [](double by) {
    return [by](const album::Area& a) { return album::Area{a.x + by, a.y, a.width, a.height}; };
  };
  const std::vector<album::Area> one = {{1, 1, 2, 2}};
  EXPECT_TRUE(looksSame({}, shift(5)));
  EXPECT_TRUE(looksSame(one, shift(0.049)));
  EXPECT_FALSE(looksSame(one, shift(0.051)));
  // Each flipped area may match another area of the list.
  EXPECT_TRUE(looksSame({{1, 1, 2, 2}, {4, 1, 2, 2}}, [](const album::Area& a) {
    // The flip swaps the places 1 and 4, so each area lands on the other one. Comparing them index
    // by index would wrongly see a change.
    return album::Area{a.x == 1 ? 4.0 : 1.0, a.y, a.width, a.height};
  }));
}

// ---- shuffling photos among like boxes ----

TEST(ShufflePhotos, EachPhotoMovesOneBoxOnWithinItsGroup) {
  // Three boxes of one size on one page form a single group. Each photo moves to the next box and
  // the last wraps round to the first, so 4, 7, 9 becomes 9, 4, 7. The zoom was chosen for the old
  // photo and goes back to 0.
  Fixture f([](album::Spread& s) {
    s.boxes = {at(4, 1, 1, 3, 3), at(7, 1, 5, 3, 3), at(9, 5, 1, 3, 3)};
    for (auto& b : s.boxes) b.zoom = 2;
  });
  ASSERT_EQ(f.post(1, "shuffle-photos").status, 200);
  album::Spread s = f.spread(1);
  EXPECT_EQ(photosOn(s), (std::vector<int64_t>{9, 4, 7}));
  for (const auto& b : s.boxes) EXPECT_EQ(b.zoom, 0);
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_EQ(f.svc.labels().back(), "Mixed up which photo goes where on spread 1");
}

// The wide and tall shapes on each of the two pages make four groups of one, so no photo has
// anywhere to go. The crops are set anew all the same, which the changed zoom and focus show.
TEST(ShufflePhotos, BoxesOfOtherShapesOrPagesKeepTheirPhotosButAreRecropped) {
  Fixture f([](album::Spread& s) {
    s.boxes = {at(4, 1, 1, 6, 3), at(5, 1, 5, 3, 6), at(6, 13, 1, 6, 3), at(8, 13, 5, 3, 6)};
    for (auto& b : s.boxes) {
      b.zoom = 3;
      b.focusX = 0.1;
    }
  });
  ASSERT_EQ(f.post(1, "shuffle-photos").status, 200);
  album::Spread s = f.spread(1);
  EXPECT_EQ(photosOn(s), (std::vector<int64_t>{4, 5, 6, 8}));
  for (const auto& b : s.boxes) {
    EXPECT_EQ(b.zoom, 0);
    EXPECT_NE(b.focusX, 0.1);
  }
}

// ---- layers ----

TEST(LayerStep, SwapsWithinTheListAndDoesNothingPastItsEnds) {
  // The photo trades places with the box it lands on and the ones between stay: 4 by 2 gives 6, 5,
  // 4, not 5, 6, 4. A step past either end changes nothing and still answers 200. Photo 5 stands
  // at position 1, so adding the largest int64 to it would overflow; such a step has to be caught
  // before the sum is made.
  struct layerCase {
    int64_t photo, step;
    std::vector<int64_t> want;
  };
  const layerCase cases[] = {
      {4, 1, {5, 4, 6}},
      {4, 2, {6, 5, 4}},
      {6, -1, {4, 6, 5}},
      {6, 1, {4, 5, 6}},
      {4, -1, {4, 5, 6}},
      {5, 0, {4, 5, 6}},
      {5, std::numeric_limits<int64_t>::max(), {4, 5, 6}},
      {5, std::numeric_limits<int64_t>::min(), {4, 5, 6}},
  };
  for (const auto& c : cases) {
    Fixture f([](album::Spread& s) { s.boxes = {at(4, 1, 1, 3, 3), at(5, 2, 2, 3, 3), at(6, 3, 3, 3, 3)}; });
    Response res = f.post(1, "layer", fmt::format(R"({{"photoId":{},"step":{}}})", c.photo, c.step));
    EXPECT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(photosOn(f.spread(1)), c.want) << c.photo << " by " << c.step;
  }
  Fixture f([](album::Spread& s) { s.boxes = {at(4, 1, 1, 3, 3)}; });
  // A photo without a box on the spread is an error, unlike a step that goes too far.
  EXPECT_EQ(errorOf(f.post(1, "layer", R"({"photoId":8,"step":1})")), "that photo isn't on this spread");
}

// ---- photo looks ----

TEST(PhotoLook, EveryNumberIsHeldToItsRangeAndTheTiltOnlyChangesWhenSent) {
  // Numbers out of range are held to the nearest end, not refused: fade 2 becomes 0.9, and rotate
  // 400 becomes 180 instead of wrapping to 40.
  Fixture f([](album::Spread& s) {
    s.boxes = {at(3, 1, 1, 3, 3)};
    s.boxes[0].mono = true;
    s.boxes[0].tilt = 10;
  });
  auto box = [&] { return f.spread(1).boxes[0]; };
  Response res = f.post(1, "photo-look",
                        R"({"photoId":3,"tone":"sepia","fade":2,"rotate":400,"shadow":-1,"tilt":60,)"
                        R"("brightness":-3,"contrast":0.25,"mask":"heart","flip":true,)"
                        R"("frame":{"border":3,"borderColour":"#12ab3c","corner":5}})");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(box().tone, "sepia");
  // The box started in mono; choosing a tone turns that off.
  EXPECT_FALSE(box().mono);
  EXPECT_TRUE(box().flip);
  EXPECT_EQ(box().fade, 0.9);
  EXPECT_EQ(box().rotate, 180);
  EXPECT_EQ(box().shadow, 0);
  EXPECT_EQ(box().tilt, 45);
  EXPECT_EQ(box().brightness, -0.5);
  EXPECT_EQ(box().contrast, 0.25);
  // An unknown mask is dropped without an error, while an unknown tone, tested at the end, refuses
  // the whole request.
  EXPECT_EQ(box().mask, "");
  EXPECT_EQ(box().frame, (album::BoxFrame{1, "#12ab3c", 2}));
  EXPECT_EQ(f.svc.labels().back(), "Photo look on spread 1");

  // A request without a tilt, or with null, keeps it; every other field counts as left out.
  for (std::string tilt : {"", R"(,"tilt":null)"}) {
    // A look replaces the earlier one as a whole, so the tone and fade sent before go back to
    // empty and 0. The colour "red" is not kept, yet the frame itself exists because one was sent.
    ASSERT_EQ(f.post(1, "photo-look", R"({"photoId":3,"mask":"circle","frame":{"borderColour":"red"})" + tilt + "}")
                  .status,
              200);
    EXPECT_EQ(box().tilt, 45);
    EXPECT_EQ(box().mask, "circle");
    EXPECT_EQ(box().frame, (album::BoxFrame{0, "", 0}));
    EXPECT_EQ(box().tone, "");
    EXPECT_EQ(box().fade, 0);
  }
  // A null frame leaves the box with no frame at all, which differs from the frame of zeros above.
  ASSERT_EQ(f.post(1, "photo-look", R"({"photoId":3,"frame":null})").status, 200);
  EXPECT_FALSE(box().frame.has_value());

  const album::PhotoBox before = box();
  Response unknown = f.post(1, "photo-look", R"({"photoId":3,"tone":"vintage","fade":0.5})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, "{\"error\":\"unknown look \\\"vintage\\\"\"}\n");
  // The fade sent along must not get through either, so the tone has to be checked before anything
  // is written to the box.
  EXPECT_EQ(box(), before);
}

// Photo 3 is changed, 9 is refused and 4 is never reached. The undo step was stored once, before
// the first photo, so a single undo is enough.
TEST(PhotoLook, SeveralPhotosStopAtTheFirstRefusalAndOneUndoTakesThemAllBack) {
  Fixture f([](album::Spread& s) { s.boxes = {at(3, 1, 1, 3, 3), at(4, 5, 1, 3, 3)}; });
  const album::Spread before = f.spread(1);
  Response res = f.post(1, "photo-look", R"({"photoIds":[3,9,4],"tone":"warm"})");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(errorOf(res), "that photo isn't on this spread");
  EXPECT_EQ(f.spread(1).boxes[0].tone, "warm");
  EXPECT_EQ(f.spread(1).boxes[1].tone, "");
  ASSERT_EQ(f.svc.post("/api/undo").status, 200);
  EXPECT_EQ(f.spread(1).boxes, before.boxes);
}

// A list of one photo is labelled like a single photoId; the count appears from two photos on.
TEST(PhotoLook, TheUndoLabelCountsThePhotos) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"photoId":3,"tone":"warm"})", "Photo look on spread 1"},
      {R"({"photoIds":[4],"tone":"warm"})", "Photo look on spread 1"},
      {R"({"photoIds":[3,4],"tone":"warm"})", "Look on 2 photos on spread 1"},
  };
  for (const auto& [body, label] : cases) {
    Fixture f([](album::Spread& s) { s.boxes = {at(3, 1, 1, 3, 3), at(4, 5, 1, 3, 3)}; });
    ASSERT_EQ(f.post(1, "photo-look", body).status, 200) << body;
    EXPECT_EQ(f.svc.labels().back(), label) << body;
  }
}

// ---- album-wide style and bleed ----

TEST(AlbumStyle, BordersGoAndCornerAndShadowAreHeldToOne) {
  // Border and colour are dropped even when valid, corner 2 is held to 1 and shadow -1 to 0. The
  // second request, within range, is kept as sent.
  Service svc;
  svc.open(albumOf({"", ""}));
  Response res = svc.post("/api/album/style", R"({"border":0.2,"borderColour":"#123456","corner":2,"shadow":-1})");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(svc.albumNow().style, (album::Style{0, "", 1, 0}));
  EXPECT_EQ(svc.labels().back(), "Photo borders and corners for the whole album");
  ASSERT_EQ(svc.post("/api/album/style", R"({"corner":0.25,"shadow":0.5})").status, 200);
  EXPECT_EQ(svc.albumNow().style, (album::Style{0, "", 0.25, 0.5}));
}

TEST(AlbumBleed, HeldToHalfAnInch) {
  // 0.8 is held to 0.5 and -0.1 to 0, while 0.25 passes through. The same service serves every
  // case, since each request replaces the last value.
  const std::pair<std::string, double> cases[] = {{"0.8", 0.5}, {"-0.1", 0}, {"0.25", 0.25}};
  Service svc;
  svc.open(albumOf({"", ""}));
  for (const auto& [sent, want] : cases) {
    Response res = svc.post("/api/album/bleed", "{\"bleed\":" + sent + "}");
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(svc.albumNow().spec.bleed, want) << sent;
  }
  EXPECT_EQ(svc.labels().back(), "Bleed for the whole album");
  // Text where a number belongs is refused, not taken as 0.
  EXPECT_EQ(svc.post("/api/album/bleed", R"({"bleed":"wide"})").status, 400);
}

// No album is opened here, so both routes must answer 404 although the bodies are valid JSON.
TEST(AlbumStyle, NeedsAnOpenAlbum) {
  Service svc;
  EXPECT_EQ(svc.post("/api/album/style", "{}").status, 404);
  EXPECT_EQ(svc.post("/api/album/bleed", "{}").status, 404);
}

}  // namespace
}  // namespace studio
