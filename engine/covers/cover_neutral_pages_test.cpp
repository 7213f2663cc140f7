#include <gtest/gtest.h>

#include <cmath>

#include "covers/cover_neutral_fixture.h"

namespace covers {
namespace {

using testing::neutralAlbum;
using testing::onFront;
using testing::photoIDs;

const album::TextBox* textWith(const album::Spread& s, std::string_view text) {
  for (const album::TextBox& t : s.texts) {
    if (flatWords(t.text) == text) return &t;
  }
  return nullptr;
}

TEST(NeutralPhotoPages, OnePickShowsOnBothPagesAndFillsEveryFilmFrame) {
  for (std::string_view id : {"band", "tint", "sash", "panel", "upright", "label", "film"}) {
    SCOPED_TRACE(id);
    neutralAlbum o;
    ASSERT_TRUE(o.design(id, {5}));
    const album::Spread& s = o.cover();
    ASSERT_GE(s.boxes.size(), 2u);
    bool front = false, back = false;
    for (const album::PhotoBox& b : s.boxes) {
      EXPECT_EQ(b.photoId, 5);
      (onFront(b.area, o.W()) ? front : back) = true;
    }
    EXPECT_TRUE(front && back);
  }
}

TEST(NeutralPhotoPages, MosaicFillsCellsInOrderWhileThereArePicks) {
  // A square page: 2 × 2 cells, g = 0.144; the words take the bottom right cell of the front.
  const double g = 0.012 * 12, cw = (12 - g) / 2;
  struct {
    std::vector<int64_t> picks;
    std::vector<album::Area> boxes;
  } cases[] = {
      {{7}, {{12, 0, cw, 12}}},
      {{7, 8, 9},
       {{12, 0, cw, 12}, {12 + cw + g, 0, cw, cw}, {cw + g, 0, cw, 12}}},  // the back's tall cell is mirrored
      {{7, 8, 9, 10, 11}, {{12, 0, cw, 12}, {12 + cw + g, 0, cw, cw}, {cw + g, 0, cw, 12}, {0, 0, cw, cw}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picks.size());
    neutralAlbum o;
    ASSERT_TRUE(o.design("mosaic", c.picks));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.boxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(s.boxes[i].photoId, c.picks[i]);
      EXPECT_NEAR(s.boxes[i].area.x, c.boxes[i].x, 1e-9) << i;
      EXPECT_NEAR(s.boxes[i].area.y, c.boxes[i].y, 1e-9) << i;
      EXPECT_NEAR(s.boxes[i].area.width, c.boxes[i].width, 1e-9) << i;
      EXPECT_NEAR(s.boxes[i].area.height, c.boxes[i].height, 1e-9) << i;
    }
  }
}

TEST(NeutralPhotoPages, MosaicOnALandscapePageWritesBottomRightOnTheFrontAndBottomLeftOnTheBack) {
  neutralAlbum o(15, 10);
  ASSERT_TRUE(o.design("mosaic"));
  const album::Spread& s = o.cover();
  // One large and one small photo on each page.
  ASSERT_EQ(s.boxes.size(), 4u);
  const double g = 0.012 * 10, cw = (15 - 2 * g) / 3;
  EXPECT_NEAR(s.boxes[0].area.width, 2 * cw + g, 1e-9);
  EXPECT_NEAR(s.boxes[1].area.width, cw, 1e-9);
  EXPECT_NEAR(s.boxes[2].area.width, 2 * cw + g, 1e-9);
  EXPECT_NEAR(s.boxes[3].area.width, cw, 1e-9);
  const album::TextBox* title = textWith(s, "Anna & Ben");
  const album::TextBox* names = textWith(s, "ANNA & BEN");
  ASSERT_TRUE(title && names);
  // The words cell is the lower right third of the front, the lower left third of the back.
  EXPECT_GT(title->area.x, 15 + 2 * cw);
  EXPECT_LT(names->area.x + names->area.width, cw);
  for (const album::TextBox* t : {title, names}) {
    EXPECT_GT(t->area.y, 5);
    EXPECT_NEAR(t->area.y + t->area.height, 10 - 0.55, 1e-9);  // on the cell's bottom padding
  }
  // The date stands above the words on both pages, at their left edge.
  int dates = 0;
  for (const album::TextBox& t : s.texts) {
    if (t.text != "14 JUNE 2025") continue;
    ++dates;
    const album::TextBox* under = onFront(t.area, 15) ? title : names;
    EXPECT_NEAR(t.area.x, under->area.x, 1e-9);
    EXPECT_LT(t.area.y + t.area.height, under->area.y);
  }
  EXPECT_EQ(dates, 2);
}

TEST(NeutralPhotoPages, FilmHasFramesByThePageShapeEachWarmOnTheStrip) {
  struct {
    double W, H;
    size_t perPage;
  } cases[] = {{12, 12, 2}, {8, 12, 2}, {16, 8, 4}, {20, 8, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    neutralAlbum o(c.W, c.H);
    ASSERT_TRUE(o.design("film", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.boxes.size(), 2 * c.perPage);
    const album::Block& strip = s.blocks.front();
    EXPECT_EQ(strip.colour, "#151515");
    EXPECT_NEAR(strip.area.width, 2 * c.W + 0.25, 1e-9);
    for (size_t i = 0; i < s.boxes.size(); ++i) {
      const album::PhotoBox& b = s.boxes[i];
      EXPECT_EQ(b.tone, "warm");
      EXPECT_EQ(b.photoId, static_cast<int64_t>(i));  // the front's frames first, then the back's
      EXPECT_EQ(onFront(b.area, c.W), i < c.perPage);
      EXPECT_GT(b.area.y, strip.area.y);
      EXPECT_LT(b.area.y + b.area.height, strip.area.y + strip.area.height);
      EXPECT_NEAR(b.area.width / b.area.height, 1.5, 1e-9);
    }
    // Sprocket holes in two rows along the whole strip, in the cover's colour.
    const size_t holes = s.blocks.size() - 1;
    EXPECT_EQ(holes % 2, 0u);
    EXPECT_GT(holes, 20u);
    const album::Block& last = s.blocks.back();
    EXPECT_LT(last.area.x, 2 * c.W + 0.125);
    EXPECT_EQ(last.colour, s.background);
  }
}

TEST(NeutralPhotoPages, SashTurnsByTheShallowerOfSixDegreesAndTheTenthOfTheHeight) {
  struct {
    double W, H;
    double degrees;
  } cases[] = {
      {12, 12, std::atan(0.1) * 180 / M_PI},  // about 5.71
      {12, 10, std::atan(0.1 * 10 / 12) * 180 / M_PI},
      {9.6, 10.1, 6},  // just narrower than 0.951 of the height
      {8, 12, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    neutralAlbum o(c.W, c.H);
    ASSERT_TRUE(o.design("sash"));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_NEAR(s.blocks[0].rotate, -c.degrees, 1e-9);
    EXPECT_TRUE(s.blocks[0].over);
    // The band is long enough to cross the whole spread turned, centred on the fold.
    EXPECT_NEAR(s.blocks[0].area.x + s.blocks[0].area.width / 2, c.W, 1e-9);
    EXPECT_GT(s.blocks[0].area.width * std::cos(c.degrees * M_PI / 180), 2 * c.W + 0.25);
    ASSERT_EQ(s.texts.size(), 3u);
    for (const album::TextBox& t : s.texts) EXPECT_NEAR(t.rotate, -c.degrees, 1e-9);
  }
  EXPECT_NEAR(std::atan(0.1 / 0.951) * 180 / M_PI, 6, 0.01);
}

TEST(NeutralPhotoPages, SashStacksTitleAndDateAcrossTheBand) {
  neutralAlbum o;
  ASSERT_TRUE(o.design("sash"));
  const album::Spread& s = o.cover();
  const album::TextBox* title = textWith(s, "ANNA & BEN");
  const album::TextBox* date = textWith(s, "14 JUNE 2025");
  ASSERT_TRUE(title && date);
  // Centres of the two lines lie on one line across the band, turned with it: the date is
  // below the title and, the band rising to the right, a little to its right.
  const double tx = title->area.x + title->area.width / 2, ty = title->area.y + title->area.height / 2;
  const double dx = date->area.x + date->area.width / 2, dy = date->area.y + date->area.height / 2;
  EXPECT_GT(dy, ty);
  EXPECT_GT(dx, tx);
  EXPECT_NEAR(std::atan2(dx - tx, dy - ty) * 180 / M_PI, std::atan(0.1) * 180 / M_PI, 1e-6);
  // Without a date the title sits on the band's middle line.
  neutralAlbum bare;
  ASSERT_TRUE(bare.design("sash", {0, 1}, "Anna & Ben", ""));
  const album::TextBox* alone = textWith(bare.cover(), "ANNA & BEN");
  ASSERT_TRUE(alone);
  EXPECT_NEAR(alone->area.y + alone->area.height / 2, 0.75 * 12 - 6 * 0.1, 1e-9);
}

TEST(NeutralPhotoPages, UprightStripIsAFifthOfThePageHeldWithinItsBounds) {
  struct {
    double W;
    double strip;
  } cases[] = {{8, 1.6}, {5, 1.1}, {14, 2.6}, {10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    neutralAlbum o(c.W, 10);
    ASSERT_TRUE(o.design("upright"));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.boxes.size(), 2u);
    EXPECT_NEAR(s.boxes[0].area.x, c.W + c.strip, 1e-9);
    EXPECT_NEAR(s.boxes[0].area.width, c.W - c.strip, 1e-9);
    EXPECT_NEAR(s.boxes[1].area.width, c.W - c.strip, 1e-9);
    // The title runs up the middle of the front strip, the date up the back strip.
    ASSERT_EQ(s.texts.size(), 2u);
    for (const album::TextBox& t : s.texts) EXPECT_EQ(t.rotate, -90);
    EXPECT_NEAR(s.texts[0].area.x + s.texts[0].area.width / 2, c.W + c.strip / 2, 1e-9);
    EXPECT_NEAR(s.texts[1].area.x + s.texts[1].area.width / 2, c.W - c.strip / 2, 1e-9);
    EXPECT_NEAR(s.texts[0].area.width, 10 - 2 * (0.15 + 0.5), 1e-9);
  }
}

TEST(NeutralPhotoPages, TheLabelFitsItsWordsAndNeverPassesSixTenthsOfThePage) {
  struct {
    const char* title;
    double W, safe;
    double widest;  // share of W
    bool full;      // the label reaches that widest
  } cases[] = {
      {"Anna & Ben", 12, 0.5, 0.6, false},
      {"Anna Maria Josephine & Benedict Alexander Fitzgerald", 12, 0.5, 0.6, true},
      {"Anna Maria Josephine & Benedict Alexander Fitzgerald", 10, 2.5, 1 - 2 * 2.6 / 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    neutralAlbum o(c.W, 12);
    o.book->spec.safeZone = c.safe;
    ASSERT_TRUE(o.design("label", {0, 1}, c.title));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.blocks.size(), 2u);
    const album::Block& front = s.blocks[0];
    EXPECT_TRUE(front.over);
    EXPECT_LE(front.area.width, c.widest * c.W + 1e-9);
    if (c.full) {
      EXPECT_NEAR(front.area.width, c.widest * c.W, 1e-9);
    } else {
      EXPECT_LT(front.area.width, c.widest * c.W - 0.5);
    }
    // Its words stay inside it; a long title wraps.
    for (const album::TextBox& t : s.texts) {
      if (!onFront(t.area, c.W)) continue;
      EXPECT_GE(t.area.x, front.area.x - 1e-9);
      EXPECT_LE(t.area.x + t.area.width, front.area.x + front.area.width + 1e-9);
      EXPECT_GE(t.area.y, front.area.y - 1e-9);
      EXPECT_LE(t.area.y + t.area.height, front.area.y + front.area.height + 1e-9);
    }
    // The back label stands at the foot beside the fold.
    const album::Block& back = s.blocks[1];
    EXPECT_NEAR(back.area.x + back.area.width, c.W - (c.safe + 0.1), 1e-9);
    EXPECT_LE(back.area.width, 0.45 * c.W + 1e-9);
  }
  neutralAlbum longOne;
  ASSERT_TRUE(longOne.design("label", {0, 1}, "Anna Maria Josephine & Benedict Alexander Fitzgerald"));
  EXPECT_NE(textWith(longOne.cover(), "Anna Maria Josephine & Benedict Alexander Fitzgerald")->text.find('\n'),
            std::string::npos);
}

TEST(NeutralPhotoPages, BandLaysThePhotosOverTheTopAndTheWordsBelow) {
  neutralAlbum o;
  ASSERT_TRUE(o.design("band"));
  const album::Spread& s = o.cover();
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0].area, (album::Area{12, 0, 12, 0.64 * 12}));
  EXPECT_EQ(s.boxes[1].area, (album::Area{0, 0, 12, 0.64 * 12}));
  EXPECT_EQ(s.layoutName, "cover: band");
  // The date over the title on the front, both left at 0.08 of the page; names and date on the back.
  ASSERT_EQ(s.texts.size(), 4u);
  EXPECT_EQ(s.texts[0].text, "14 JUNE 2025");
  EXPECT_EQ(flatWords(s.texts[1].text), "Anna & Ben");
  EXPECT_LT(s.texts[0].area.y, s.texts[1].area.y);
  for (int i : {0, 1}) {
    EXPECT_NEAR(s.texts[i].area.x, 12 + 0.08 * 12, 1e-9);
    EXPECT_EQ(s.texts[i].align, "left");
    EXPECT_GT(s.texts[i].area.y, 0.64 * 12);
    EXPECT_LE(s.texts[i].area.y + s.texts[i].area.height, 12 - 0.53 + 1e-9);
  }
  EXPECT_EQ(s.texts[2].text, "ANNA & BEN");
  EXPECT_EQ(s.texts[3].text, "14 JUNE 2025");
  EXPECT_LT(s.texts[2].area.x + s.texts[2].area.width, 12);
}

}  // namespace
}  // namespace covers
