/*
 * Checks the designs of a spread by posting them to the service's handler and reading the album
 * back afterwards. Tests start from an album built by withFullSpread, adjust it before it is
 * opened, and then ask for a look or a layout by its id. The looks fall into two groups: taped
 * prints change the boxes and draw held blocks for their holders, while the paper looks must leave
 * the boxes exactly as they were. The later tests read the answers for layouts and arranging,
 * where title grids appear among the choices and follow the order of the photos.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "covers/held.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// A cover, a full spread of `photos` photos laid side by side over both pages, a spread without
// photos and a closing page.
album::Album withFullSpread(int64_t photos) {
  // The last name gives spread 3 its closing role; spreads 1 and 2 lose the boxes they came with,
  // so the only boxes on spread 1 are the ones added below.
  album::Album a = albumOf({"cover", "", "", "closing"});
  a.spreads[1].boxes.clear();
  a.spreads[2].boxes.clear();
  for (int64_t k = 0; k < photos; ++k) {
    // The new ID is the current number of photos, so IDs stay equal to positions in the list. The
    // album starts with photos 0 to 3, which makes the first added photo number 4.
    a.photos.push_back(photoAt(static_cast<int64_t>(a.photos.size()), "/shoot/more_" + std::to_string(k) + ".jpg"));
    // Eight boxes make a row. The eighth starts at 0.5 + 2.9 * 7 = 20.8 and ends at 23.3, still on
    // a spread 24 wide; a step of 2.9 leaves 0.4 between boxes 2.5 wide.
    album::PhotoBox b = boxOf(a.photos.back().ID, 0.5 + 2.9 * static_cast<double>(k % 8));
    b.area.width = b.area.height = 2.5;
    // The integer division picks the row: photos 0 to 7 sit at y = 1, photo 8 starts the next row
    // at y = 4.
    b.area.y = 1 + 3 * static_cast<double>(k / 8);
    a.spreads[1].boxes.push_back(b);
  }
  return a;
}

// The id goes into the JSON body as it is, so it must hold no quotes or backslashes.
Response designAs(Service& svc, int index, const std::string& id) {
  return svc.post("/api/spreads/" + std::to_string(index) + "/design", R"({"design":")" + id + R"("})");
}

// Six prints must each get the same white frame, a slight turn of at most 1.4 either way and a
// shadow. The turns vary from print to print, so the test checks their range and then their
// repeatability, not exact values.
TEST(SpreadLooks, TapedPrintsThroughTheHandler) {
  Service svc;
  svc.open(withFullSpread(6));
  ASSERT_EQ(designAs(svc, 1, "taped").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.design, "taped");
  ASSERT_EQ(s.boxes.size(), 6u);
  // Counts the holders on the boxes so that they can be matched with the blocks drawn for them.
  size_t tapes = 0;
  for (const auto& b : s.boxes) {
    EXPECT_EQ(b.frame, (album::BoxFrame{0.06, "#FFFFFF", 0}));
    EXPECT_LE(std::abs(b.rotate), 1.4);
    EXPECT_GE(b.shadow, 0.32);
    tapes += b.holders.size();
  }
  // A print may have more than one holder, so six is the lower limit for six prints.
  EXPECT_GE(tapes, 6u);
  size_t held = 0;
  for (const auto& b : s.blocks) {
    // Blocks that aren't held belong to the decoration and don't count towards the holders.
    if (!b.held) continue;
    ++held;
    EXPECT_TRUE(b.over && b.ends);
    EXPECT_EQ(b.opacity, 0.75);
  }
  // One held block is drawn per holder. Unequal counts would mean a holder without its tape, or a
  // tape left over from an earlier laying.
  EXPECT_EQ(held, tapes);
  // Laid again, the same spread gets the same turns and holders.
  ASSERT_EQ(designAs(svc, 1, "taped").status, 200);
  // Turns and holders have to be derived from the spread itself; with fresh random numbers a
  // second laying would move every print.
  const album::Spread again = svc.albumNow().spreads[1];
  for (size_t k = 0; k < s.boxes.size(); ++k) {
    EXPECT_EQ(again.boxes[k].rotate, s.boxes[k].rotate);
    EXPECT_EQ(again.boxes[k].holders, s.boxes[k].holders);
  }
}

// Gives a spread leftovers of earlier designs (a coloured panel, a pattern and words) together
// with a holder and its tape. Each paper look must clear the leftovers and keep the boxes.
TEST(SpreadLooks, PaperLooksChangeOnlyThePaper) {
  album::Album a = withFullSpread(4);
  // A held tape drawn for the first print's holder, and a panel of an earlier look.
  a.spreads[1].boxes[0].holders = {{"tape", 0.5, false, 0, "#E2D3B2"}};
  // The tape is drawn on a copy, so that its block can be placed after the decoration in the
  // album's own list.
  album::Spread drawn = a.spreads[1];
  covers::holdOn(drawn);
  ASSERT_EQ(drawn.blocks.size(), 1u);
  album::Block decoration;
  decoration.colour = "#102030";
  a.spreads[1].blocks = {decoration, drawn.blocks[0]};
  a.spreads[1].pattern = album::Pattern{"dots", "#000000", 0.2, 1, ""};
  album::TextBox words;
  words.id = 1;
  words.text = "Oak & Ivy";
  // This role marks the words as laid by a design, which lets the next look remove them.
  words.role = "design";
  a.spreads[1].texts = {words};
  // The checks below are lambdas without captures, as a function pointer requires, so the spec
  // they measure against is passed in.
  const album::Spec spec = a.spec;

  // Each look comes with the check of what it alone sets. A failed ASSERT inside a check leaves
  // only that lambda; the shared expectations after it still run.
  struct {
    std::string look;
    void (*check)(const album::Spread& s, const album::Spec& spec);
  } cases[] = {
      {"twotone",
       [](const album::Spread& s, const album::Spec&) {
         // Two tones means one colour for each page: the background serves the left, rightPaper
         // the right.
         EXPECT_EQ(s.background, "#2E2C2A");
         EXPECT_EQ(s.rightPaper, "#E4E1DB");
       }},
      {"textured",
       [](const album::Spread& s, const album::Spec&) {
         EXPECT_EQ(s.background, "#E4E1DB");
         // An empty rightPaper means that both pages share the background.
         EXPECT_EQ(s.rightPaper, "");
         EXPECT_EQ(s.texture, (album::Texture{"linen", 0.45, ""}));
       }},
      {"block",
       [](const album::Spread& s, const album::Spec& spec) {
         // The look's own panel comes first and the tape follows it; the old decoration is gone.
         ASSERT_EQ(s.blocks.size(), 2u);
         EXPECT_EQ(s.blocks[0].colour, "#2E2C2A");
         // The panel starts outside the page by the bleed and the same amount is added to its
         // width, so its visible edge falls at 0.62 of the page width. The height needs the bleed
         // twice, above and below.
         EXPECT_EQ(s.blocks[0].area, (album::Area{-spec.bleed, -spec.bleed, 0.62 * spec.pageWidth + spec.bleed,
                                                  spec.pageHeight + 2 * spec.bleed}));
         EXPECT_TRUE(s.blocks[1].held);
         EXPECT_EQ(s.background, "");
       }},
      {"ghost",
       [](const album::Spread& s, const album::Spec& spec) {
         // Stops this check before the backdrop is read when there is none.
         ASSERT_TRUE(s.backdrop);
         EXPECT_EQ(s.backdrop->page, "spread");
         EXPECT_EQ(s.backdrop->photoId, s.boxes[0].photoId);  // the strongest, the first on ties
         EXPECT_EQ(s.backdrop->blur, 0.5);
         EXPECT_EQ(s.backdrop->fade, 0.55);
         (void)spec;
       }},
  };
  for (const auto& c : cases) {
    // A new service for each look, so that no look is laid over the result of the one before.
    Service svc;
    svc.open(a);
    // Taken from the opened album, not from the local one, so the comparison leaves out anything
    // that opening changes.
    const album::Spread before = svc.albumNow().spreads[1];
    ASSERT_EQ(designAs(svc, 1, c.look).status, 200) << c.look;
    const album::Spread s = svc.albumNow().spreads[1];
    c.check(s, spec);
    EXPECT_EQ(s.boxes, before.boxes) << c.look;
    EXPECT_FALSE(s.pattern) << c.look;
    EXPECT_TRUE(s.texts.empty()) << c.look << ": a plain spread loses the words of earlier designs";
    EXPECT_TRUE(std::none_of(s.blocks.begin(), s.blocks.end(),
                             [](const album::Block& b) { return b.colour == "#102030"; }))
        << c.look;
    // The record of what the look made has to agree with the spread in background, number of
    // blocks and backdrop.
    ASSERT_TRUE(s.made) << c.look;
    EXPECT_EQ(s.made->background, s.background) << c.look;
    EXPECT_EQ(s.made->blocks.size(), s.blocks.size()) << c.look;
    EXPECT_EQ(s.made->backdrop, s.backdrop) << c.look;
  }
}

// The counterpart to the plain spread above: here a block belongs to the layout, so the words
// belong to the arrangement and stay although their role is the same.
TEST(SpreadLooks, ATitleGridKeepsItsWordsUnderAPaperLook) {
  album::Album a = withFullSpread(4);
  album::Block tile;
  // This flag alone separates the tile from the decoration that a paper look throws away.
  tile.layout = true;
  tile.colour = "#333333";
  tile.area = {4, 4, 4, 4};
  album::TextBox words;
  words.id = 1;
  words.text = "OAK & IVY";
  words.role = "design";
  a.spreads[1].blocks = {tile};
  a.spreads[1].texts = {words};
  Service svc;
  svc.open(a);
  ASSERT_EQ(designAs(svc, 1, "twotone").status, 200);
  const album::Spread s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.texts.size(), 1u);
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_TRUE(s.blocks[0].layout);
}

// Spread 2 has no boxes, so there is no photo to put behind it. The design is refused as unknown
// and the spread has to stay equal in every field.
TEST(SpreadLooks, AGhostWithoutPhotosIsRefused) {
  Service svc;
  svc.open(withFullSpread(3));
  {
    // The session is touched directly here, so its lock is needed; the block ends before the next
    // request is sent.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.albumView();  // gives the spreads their keys, as every answer does
  }
  const album::Spread before = svc.albumNow().spreads[2];
  auto got = designAs(svc, 2, "ghost");
  EXPECT_EQ(got.status, 400);
  EXPECT_EQ(errorOf(got), "unknown design \"ghost\"");
  EXPECT_EQ(svc.albumNow().spreads[2], before);
}

// Nine photos are enough for a grid on either page. Both variants must be offered, in this order,
// and each must place all nine photos.
TEST(SpreadLooks, AFullSpreadOffersTitleGridsAmongItsLayouts) {
  Service svc;
  svc.open(withFullSpread(9));
  auto got = svc.get("/api/spreads/1/layouts");
  ASSERT_EQ(got.status, 200);
  std::vector<std::string> styles;
  // Kept in a named value because the loop below refers into it.
  const core::json::Value body = bodyOf(got);
  for (const auto& l : body["layouts"]) {
    // The other layouts on offer are of no interest; the comparison after the loop proves that
    // exactly two matched.
    if (l["name"].get<std::string>() != "Title grid") continue;
    styles.push_back(l["style"].get<std::string>());
    EXPECT_EQ(l["kind"].get<std::string>(), "decorative");
    EXPECT_EQ(l["spread"]["boxes"].size(), 9u);
  }
  EXPECT_EQ(styles, (std::vector<std::string>{"design:titlegrid", "design:titlegrid-right"}));
  // A closing page offers none.
  const core::json::Value closing = bodyOf(svc.get("/api/spreads/3/layouts"));
  // Without this an empty list would pass the loop below without checking anything.
  ASSERT_FALSE(closing["layouts"].empty());
  for (const auto& l : closing["layouts"]) EXPECT_NE(l["name"].get<std::string>(), "Title grid");
}

// Ten upright photos of 2 to 3 make the variant with two grids available. The album has a date and
// no names, so the date is the only text.
TEST(SpreadLooks, TwoTitleGridsCarryTheAlbumsDate) {
  album::Album a = withFullSpread(10);
  for (auto& p : a.photos) {
    p.Width = 2000;
    p.Height = 3000;
    p.Aspect = 2.0 / 3;
  }
  a.coverDate = "2 May 2026";
  Service svc;
  svc.open(a);
  const core::json::Value body = bodyOf(svc.get("/api/spreads/1/layouts"));
  // Remembers that the layout was found, since the loop would also pass if it were never offered.
  bool two = false;
  for (const auto& l : body["layouts"]) {
    // Looks for the key first, because a layout may come without a style.
    if (!l.contains("style") || l["style"] != "design:titlegrid-two") continue;
    two = true;
    ASSERT_EQ(l["spread"]["texts"].size(), 1u);  // no names: the date alone
    EXPECT_EQ(l["spread"]["texts"][0]["text"], "2 May 2026");
  }
  EXPECT_TRUE(two);
}

// The stored design decides what arranging lays again. Photos 4 to 12 are sent in reverse, and the
// boxes of the answer must follow that order.
TEST(SpreadLooks, ATitleGridIsLaidAgainInTheOrderDragged) {
  album::Album a = withFullSpread(9);
  a.spreads[1].design = "titlegrid";
  Service svc;
  svc.open(a);
  auto got = svc.post("/api/spreads/1/arrange", R"({"order":[12,11,10,9,8,7,6,5,4],"preview":true})");
  ASSERT_EQ(got.status, 200) << got.body;
  const core::json::Value body = bodyOf(got);
  ASSERT_EQ(body["boxes"].size(), 9u);
  // Every photo suits the square cells alike: the grid takes the first eight in the new order,
  // the last fills the right page.
  EXPECT_EQ(body["boxes"][0]["photoId"].get<int64_t>(), 12);
  // A cell 4 wide at the left edge is the first of three across a page 12 wide.
  EXPECT_EQ(body["boxes"][0]["area"]["x"].get<double>(), 0);
  EXPECT_EQ(body["boxes"][0]["area"]["width"].get<double>(), 4);
  EXPECT_EQ(body["boxes"][8]["photoId"].get<int64_t>(), 4);
  // x = 12 is where the right page begins.
  EXPECT_EQ(body["boxes"][8]["area"]["x"].get<double>(), 12);
}

}  // namespace
}  // namespace studio
