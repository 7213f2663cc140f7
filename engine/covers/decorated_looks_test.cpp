/*
 * Checks the seven loose-print finishes through `decoratedLayout`, and the placing steps of
 * `dresser` on their own. Most tests hand fixed boxes to `laid`, whose lay function ignores the
 * spec, so the frames, shadows, turns and holders that a finish adds can be set against known
 * boxes. Holders are read from their boxes, and for several finishes also counted as the blocks or
 * ornaments of the option. Random amounts are checked by their bounds, while a repeated seed must
 * give equal results. The last test covers the titles that options are named by.
 */
#include "covers/decorated_looks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "covers/designs.h"
#include "covers/held.h"

namespace covers {
namespace {

// The spacing is tight, so a finish has something to widen. The page is 12 wide, which puts boxes
// from x 11.99 on the right page. The size lookup is dereferenced at once, so the name must be a
// known size.
album::Spec twelve() {
  album::Spec s = *album::SpecFromSizeName("12x12", 1);
  s.margin = 0.5;
  s.gap = 0.1;
  return s;
}

// The height follows from the aspect: 3000 / 1.5 gives 2000. Without cells the palette stays
// empty, which makes a photo without colour; with cells it has 64 places, zero except for the
// given weights, so a cell must be 0 to 63.
photo::Photo photoWith(int64_t id, double aspect, std::vector<std::pair<int, uint8_t>> cells = {}) {
  photo::Photo p;
  p.ID = id;
  p.Aspect = aspect;
  p.Width = 3000;
  p.Height = static_cast<int64_t>(3000 / aspect);
  if (!cells.empty()) {
    p.Palette.assign(64, 0);
    for (auto [cell, weight] : cells) p.Palette[static_cast<size_t>(cell)] = weight;
  }
  return p;
}

// The shadow defaults to 0, so a shadow on a finished box comes from the finish unless the test
// set one.
album::PhotoBox box(int64_t id, double x, double y, double w, double h, double shadow = 0) {
  album::PhotoBox b;
  b.photoId = id;
  b.area = {x, y, w, h};
  b.shadow = shadow;
  return b;
}

// Keeps box order, so the ids asked for and the boxes laid match one to one.
std::vector<int64_t> idsOf(const std::vector<album::PhotoBox>& boxes) {
  std::vector<int64_t> ids;
  for (const auto& b : boxes) ids.push_back(b.photoId);
  return ids;
}

// Asks for the look over exactly these boxes, whatever the spacing.
std::pair<spread::Option, bool> laid(std::string look, const std::vector<album::PhotoBox>& boxes,
                                     const std::vector<photo::Photo>& photos, int64_t seed = 7) {
  // The lambda holds its own copy of the boxes, so it does not depend on the caller's vector. Ids
  // and boxes are equal in number here, so a refusal points at the look.
  return decoratedLayout(twelve(), photos,
                         decoratedAsk{idsOf(boxes), std::move(look), seed, [boxes](const album::Spec&) { return boxes; }});
}

// Three prints on the left page (largest second) and one on the right, photos without colour.
std::vector<album::PhotoBox> fourPrints() {
  // The areas are 9, 16, 4 and 25. By size the left page runs box 1, box 0, box 2, which differs
  // from box order and so shows whether a finish goes by size.
  return {box(0, 1, 1, 3, 3), box(1, 1, 5, 4, 4), box(2, 6, 1, 2, 2), box(3, 13, 2, 5, 5)};
}

// Ids run from 0 to n - 1, like the box ids of the tests.
std::vector<photo::Photo> plainPhotos(int n) {
  std::vector<photo::Photo> out;
  for (int k = 0; k < n; ++k) out.push_back(photoWith(k, 1.5));
  return out;
}

int heldOfKind(const album::PhotoBox& b, std::string_view kind) {
  return static_cast<int>(std::count_if(b.holders.begin(), b.holders.end(),
                                        [&](const album::Holder& h) { return h.kind == kind; }));
}

TEST(DecoratedLooks, OnlyTheSevenFinishesWithOneBoxPerPhotoAreLaid) {
  const auto photos = plainPhotos(4);
  // The paper looks and the title grid have rows in the design table, yet are refused just like an
  // unknown or empty id, because they are not finishes.
  for (const char* look : {"block", "ghost", "twotone", "textured", "titlegrid", "glitter", ""}) {
    auto [o, ok] = laid(look, fourPrints(), photos);
    EXPECT_FALSE(ok) << look;
    EXPECT_TRUE(o.Boxes.empty() && o.Name.empty() && o.Style.empty()) << look;
  }
  // The ask names four ids whatever boxes are passed in, so three boxes or none must be refused
  // and four accepted.
  auto shortBy = [](std::vector<album::PhotoBox> boxes) {
    return decoratedAsk{{0, 1, 2, 3}, "taped", 1, [boxes](const album::Spec&) { return boxes; }};
  };
  auto three = fourPrints();
  three.pop_back();
  EXPECT_FALSE(decoratedLayout(twelve(), photos, shortBy(three)).second);
  EXPECT_FALSE(decoratedLayout(twelve(), photos, shortBy({})).second);
  EXPECT_TRUE(decoratedLayout(twelve(), photos, shortBy(fourPrints())).second);
}

TEST(DecoratedLooks, PhotosAreLaidWithRoomierSpacing) {
  // A margin of 0.5 and a gap of 0.1 are raised to 0.72 and 0.312, while 1 and 0.5 are roomy
  // enough already and pass unchanged.
  struct {
    double margin, gap, wantMargin, wantGap;
  } cases[] = {{0.5, 0.1, 0.72, 0.312}, {1, 0.5, 1, 0.5}};
  for (const auto& c : cases) {
    album::Spec spec = twelve();
    spec.margin = c.margin;
    spec.gap = c.gap;
    // Fill and the right page's own spacing are set here so that the test can see them cleared
    // before the photos are laid.
    spec.fill = true;
    spec.right = album::PageSpacing{0, 0, true};
    album::Spec seen;
    auto [o, ok] = decoratedLayout(spec, plainPhotos(4), decoratedAsk{{0, 1, 2, 3}, "washi", 1, [&](const album::Spec& s) {
                                                                        seen = s;
                                                                        return fourPrints();
                                                                      }});
    ASSERT_TRUE(ok);
    EXPECT_NEAR(seen.margin, c.wantMargin, 1e-12);
    EXPECT_NEAR(seen.gap, c.wantGap, 1e-12);
    EXPECT_FALSE(seen.fill);
    EXPECT_FALSE(seen.right.has_value());
  }
}

TEST(DecoratedLooks, TapedPrints) {
  auto [o, ok] = laid("taped", fourPrints(), plainPhotos(4));
  ASSERT_TRUE(ok);
  EXPECT_EQ(o.Name, "Taped prints");
  EXPECT_EQ(o.Style, "design:taped");
  EXPECT_EQ(o.Background, "#E4E1DB");  // the soft colour of photos without colour
  EXPECT_EQ(o.RightPaper, "#E4E1DB");
  ASSERT_TRUE(o.Texture);
  EXPECT_EQ(o.Texture->name, "paper");
  EXPECT_EQ(o.Texture->strength, 0.35);
  EXPECT_EQ(o.Score, 0);
  EXPECT_TRUE(o.Texts.empty());
  EXPECT_FALSE(o.Backdrop);
  // Summed over the boxes because tapes that lie too close are left out; the option must hold one
  // block for each tape that was kept.
  size_t tapes = 0;
  for (const auto& b : o.Boxes) {
    EXPECT_EQ(b.frame, (album::BoxFrame{0.06, "#FFFFFF", 0}));
    EXPECT_LE(std::abs(b.rotate), 1.4);
    // The boxes were laid with no shadow, so the finish itself must have raised it.
    EXPECT_GE(b.shadow, 0.32);
    EXPECT_GE(heldOfKind(b, "tape"), 1);
    for (const auto& h : b.holders) EXPECT_EQ(h.colour, "#D0CDC8");  // the tone of the mid colour
    tapes += b.holders.size();
  }
  // The largest print of each page has both top corners taped.
  EXPECT_EQ(o.Boxes[1].holders.size(), 2u);
  EXPECT_EQ(o.Boxes[3].holders.size(), 2u);
  ASSERT_EQ(o.Blocks.size(), tapes);
  for (const auto& b : o.Blocks) {
    EXPECT_TRUE(b.held && b.over && b.ends);
    EXPECT_EQ(b.opacity, 0.75);
  }
}

TEST(DecoratedLooks, TapesTooCloseToAnotherAreLeftOut) {
  // One print per page: two tapes each, unless the corners lie within the tape's length.
  struct {
    // The two tapes sit at the top corners, so the side is the distance between them. At 0.5 the
    // second lies within a tape's length of the first and is dropped; at 1 both stay.
    double side;
    size_t tapes;
  } cases[] = {{4, 2}, {1, 2}, {0.5, 1}};
  for (const auto& c : cases) {
    auto [o, ok] = laid("taped", {box(0, 1, 1, c.side, c.side), box(1, 14, 1, c.side, c.side)}, plainPhotos(2));
    ASSERT_TRUE(ok);
    for (const auto& b : o.Boxes) EXPECT_EQ(b.holders.size(), c.tapes) << c.side;
    // The left corner is taped first, so it is the one that survives on a small print.
    EXPECT_EQ(o.Boxes[0].holders[0].at, 0);
  }
}

TEST(DecoratedLooks, PhotoCornersStampsAndPolaroids) {
  auto prints = fourPrints();
  // These two shadows tell the finishes apart: corners keeps 0.5 and lifts 0.1 to at least 0.32,
  // stamps sets both to 0.3, and polaroids leaves both as they are.
  prints[0].shadow = 0.5;
  prints[1].shadow = 0.1;
  auto [corners, ok] = laid("corners", prints, plainPhotos(4));
  ASSERT_TRUE(ok);
  EXPECT_EQ(corners.Boxes[0].shadow, 0.5);
  for (const auto& b : corners.Boxes) {
    EXPECT_EQ(b.rotate, 0);
    EXPECT_FALSE(b.frame);
    ASSERT_EQ(b.holders.size(), 4u);
    EXPECT_EQ(heldOfKind(b, "corner"), 4);
    EXPECT_GE(b.shadow, 0.32);
  }
  EXPECT_EQ(corners.Boxes[0].holders[2].bottom, true);
  EXPECT_EQ(corners.Ornaments.size(), 16u);

  auto [stamps, ok2] = laid("stamps", prints, plainPhotos(4));
  ASSERT_TRUE(ok2);
  EXPECT_EQ(stamps.Background, "#2E2C2A");
  EXPECT_EQ(stamps.Texture->name, "mottled");
  for (const auto& b : stamps.Boxes) {
    EXPECT_EQ(b.shadow, 0.3);
    EXPECT_EQ(b.mask, "stamp");
    EXPECT_EQ(b.frame, (album::BoxFrame{0.12, "#F6F1E7", 0}));
    EXPECT_TRUE(b.holders.empty());
  }

  auto [polaroids, ok3] = laid("polaroids", prints, plainPhotos(4));
  ASSERT_TRUE(ok3);
  EXPECT_EQ(polaroids.Boxes[0].shadow, 0.5);
  EXPECT_EQ(polaroids.Boxes[1].shadow, 0.1);
  for (size_t k = 0; k < prints.size(); ++k) {
    const album::PhotoBox& b = polaroids.Boxes[k];
    EXPECT_TRUE(b.card);
    EXPECT_LE(std::abs(b.rotate), 3);
    // The whole photo inside its card, the card inside the laid box.
    EXPECT_NEAR(b.area.width / b.area.height, 1.5, 1e-9);
    // The laid boxes are square and the photos are not, so the card has to take up the difference
    // instead of a crop.
    EXPECT_EQ(b.crop, 0);
    const album::Area card = printOf(b).area;
    const album::Area& was = prints[k].area;
    // Up to the slight shift of a turned card's centre.
    EXPECT_GE(card.x, was.x - 0.02);
    EXPECT_LE(card.x + card.width, was.x + was.width + 0.02);
    EXPECT_LE(card.height, was.height + 0.02);
    EXPECT_EQ(heldOfKind(b, "tape"), 1);
  }
  // Cards go under the tapes.
  ASSERT_EQ(polaroids.Blocks.size(), 8u);
  // The eight blocks are one card and one tape for each of the four prints, so the first must be a
  // card and the last a tape.
  EXPECT_EQ(polaroids.Blocks[0].colour, "#FBFAF6");
  EXPECT_TRUE(polaroids.Blocks[7].over);
}

TEST(DecoratedLooks, WashiTakesTheMidColoursInTurnAcrossBothPages) {
  // A red photo and a lighter blue one give two mid colours.
  std::vector<photo::Photo> photos;
  // All the photos share one palette, so a colour that changes from print to print comes from
  // taking turns and not from the print's own photo.
  for (int k = 0; k < 6; ++k) photos.push_back(photoWith(k, 1.5, {{48, 10}, {3, 5}}));
  std::vector<album::PhotoBox> prints = {box(0, 1, 1, 4, 4), box(1, 1, 6, 3, 3), box(2, 6, 6, 2, 2),
                                         box(3, 13, 1, 4, 4), box(4, 13, 6, 3, 3), box(5, 18, 6, 2, 2)};
  auto [o, ok] = laid("washi", prints, photos);
  ASSERT_TRUE(ok);
  const std::string red = "#C76B6B", blue = "#6B6BC7";
  // The colours run on across the pages: box 2 ends the left page on red, so box 3 starts the
  // right page on blue.
  const std::vector<std::string> want = {red, blue, red, blue, red, blue};
  // The corners start afresh on each page: left, right, left.
  const std::vector<double> at = {0, 1, 0, 0, 1, 0};
  for (size_t k = 0; k < prints.size(); ++k) {
    ASSERT_EQ(o.Boxes[k].holders.size(), 1u);
    const album::Holder& h = o.Boxes[k].holders[0];
    EXPECT_EQ(h.kind, "tape");
    EXPECT_EQ(h.colour, want[k]) << k;
    EXPECT_EQ(h.at, at[k]) << k;
    EXPECT_LE(std::abs(h.turn - (h.at == 0 ? -45 : 45)), 8);
  }
}

TEST(DecoratedLooks, ClipsOnTheLargestAndEveryThirdPrintOfEachPage) {
  auto [o, ok] = laid("clipped", fourPrints(), plainPhotos(4));
  ASSERT_TRUE(ok);
  // Left page by size: box 1, box 0, box 2; the right page: box 3.
  EXPECT_EQ(o.Boxes[1].holders.size(), 1u);
  EXPECT_TRUE(o.Boxes[0].holders.empty());
  ASSERT_EQ(o.Boxes[2].holders.size(), 1u);
  ASSERT_EQ(o.Boxes[3].holders.size(), 1u);
  // Clips on the left page sit towards the left end of the top edge, and the clip on the right
  // page towards the right end.
  EXPECT_EQ(o.Boxes[1].holders[0].at, 0.16);
  EXPECT_EQ(o.Boxes[2].holders[0].at, 0.16);
  EXPECT_EQ(o.Boxes[3].holders[0].at, 0.78);
  EXPECT_EQ(o.Boxes[3].holders[0].kind, "clip");
  EXPECT_LE(std::abs(o.Boxes[3].holders[0].turn), 5);
  EXPECT_EQ(o.Ornaments.size(), 3u);
  EXPECT_EQ(o.Ornaments[0].name, "clip");
  // Pins: one per print, near the middle of the top edge.
  auto [pins, ok2] = laid("pinned", fourPrints(), plainPhotos(4));
  ASSERT_TRUE(ok2);
  for (const auto& b : pins.Boxes) {
    ASSERT_EQ(heldOfKind(b, "pin"), 1);
    EXPECT_LE(std::abs(b.holders[0].at - 0.5), 0.06);
    EXPECT_LE(std::abs(b.rotate), 2.4);
  }
}

TEST(DecoratedLooks, TheSameSeedGivesTheSameOption) {
  for (const char* look : {"taped", "washi", "pinned", "stamps", "clipped", "corners", "polaroids"}) {
    auto a = laid(look, fourPrints(), plainPhotos(4), 11).first;
    auto b = laid(look, fourPrints(), plainPhotos(4), 11).first;
    EXPECT_EQ(a.Boxes, b.Boxes) << look;
    EXPECT_EQ(a.Blocks, b.Blocks) << look;
    EXPECT_EQ(a.Ornaments, b.Ornaments) << look;
  }
  // A second seed must change the boxes, which shows that the seed really reaches the random
  // amounts.
  EXPECT_NE(laid("taped", fourPrints(), plainPhotos(4), 11).first.Boxes,
            laid("taped", fourPrints(), plainPhotos(4), 12).first.Boxes);
}

TEST(DecoratedLooks, PagesAndJitter) {
  album::Spec spec = twelve();
  spread::Option o;
  // The right page starts at 12 - 0.01 = 11.99, so 11.995 counts as right and 11.98 as left.
  o.Boxes = {box(0, 11.995, 1, 2, 2), box(1, 11.98, 1, 2, 2), box(2, 1, 1, 3, 3), box(3, 5, 1, 2, 2),
             box(4, 14, 1, 3, 3)};
  // The dresser keeps references to the spec and the option, so both must outlive it, and the
  // holders it adds show up in `o`.
  dresser d(spec, o, 3, "#CCCCCC");
  auto [left, right] = d.pages();
  // Box 2 has area 9 and leads; boxes 1 and 3 tie at 4 and stay in box order.
  EXPECT_EQ(left, (std::vector<size_t>{2, 1, 3}));
  EXPECT_EQ(right, (std::vector<size_t>{4, 0}));
  for (int k = 0; k < 1000; ++k) {
    const double j = d.jitter(2);
    ASSERT_GE(j, -2);
    ASSERT_LT(j, 2);
  }
  // A refused tape keeps nothing; other holders are never tested.
  d.hold(2, "tape", 0, 0);
  // On a print 3 wide, 0.1 is 0.3 away from the first tape, which is closer than a tape's length.
  d.hold(2, "tape", 0.1, 0);
  d.hold(2, "pin", 0, 0);
  ASSERT_EQ(o.Boxes[2].holders.size(), 2u);
  EXPECT_EQ(o.Boxes[2].holders[0].colour, "#CCCCCC");
  EXPECT_EQ(o.Boxes[2].holders[1].kind, "pin");
  EXPECT_EQ(o.Boxes[2].holders[1].colour, "");
}

TEST(DecoratedLooks, LookTitles) {
  // Band has no row among the spread designs, and the row of vintage is neither a made look nor a
  // title grid, so both come back as their own ids.
  struct {
    const char* id;
    const char* title;
  } cases[] = {{"taped", "Taped prints"},   {"corners", "Photo corners"}, {"block", "Colour block"},
               {"textured", "Textured paper"}, {"titlegrid-right", "Title grid"}, {"titlegrid-two", "Title grid"},
               {"band", "band"},            {"vintage", "vintage"},      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(lookTitle(c.id), c.title) << c.id;
}

}  // namespace
}  // namespace covers
